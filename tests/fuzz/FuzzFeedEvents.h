#pragma once

// A feed reader's events written down as one text, for comparing two readings of the same bytes.

#include "platform/XmlEventReader.h"

#include <QString>

namespace fuzz {

class RecordedEvents : public XmlEventHandler {
public:
    // stopAfter: the handler asks to stop at that element's start or end (counted from 1); 0 never. Text is not
    // counted: how a run of text comes in pieces is not part of the outcome.
    explicit RecordedEvents(int stopAfter = 0)
        : mStopAfter(stopAfter)
    {
    }

    bool startElement(const QString& name, const XmlAttributes& attributes) override
    {
        closeText();
        mLog += QStringLiteral("<") + name;
        for (qsizetype i = 0; i < attributes.size(); ++i)
            mLog += QStringLiteral(" ") + attributes.name(i) + QStringLiteral("=[") + attributes.value(i)
                + QLatin1Char(']');
        mLog += QStringLiteral(">\n");
        mMarkupEnd = mLog.size();
        return next();
    }
    // Pieces of one run of text are joined: how a run is split is not part of the outcome.
    bool characters(QStringView text) override
    {
        if (!mInText)
            mLog += QStringLiteral("text:");
        mInText = true;
        mLog += text;
        return true;
    }
    bool endElement(const QString& name) override
    {
        closeText();
        mLog += QStringLiteral("</") + name + QStringLiteral(">\n");
        mMarkupEnd = mLog.size();
        return next();
    }

    QString log() const { return mLog; }
    // Without the text after the last markup, which a document that breaks off may leave untold.
    QString logToLastMarkup() const { return mLog.left(mMarkupEnd); }

private:
    void closeText()
    {
        if (mInText)
            mLog += QStringLiteral("\n");
        mInText = false;
    }
    bool next() { return mStopAfter == 0 || ++mEvents < mStopAfter; }

    QString mLog;
    qsizetype mMarkupEnd = 0;
    bool mInText = false;
    int mStopAfter = 0;
    int mEvents = 0;
};

} // namespace fuzz
