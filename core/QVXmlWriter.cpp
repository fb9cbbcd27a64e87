#include "core/QVXmlWriter.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <array>

namespace {

using Slot = XmlNode QVXmlWriter::*;

} // namespace

// The routing tables need the private slots, so they live in a member-access helper.
struct QVXmlWriterRoutes {
    struct TopLevel {
        QLatin1String name;
        Slot current;   // nullptr: appended and not kept
    };
    struct Child {
        QLatin1String name;
        Slot parent;
        Slot current;
    };

    static const std::array<TopLevel, 5>& topLevel()
    {
        static const std::array<TopLevel, 5> table{{
            {QLatin1String("Aggregate_Node"), &QVXmlWriter::mAggregateElem},
            {QLatin1String("Aggregate_Key_Count"), &QVXmlWriter::mSingleElement},
            {QLatin1String("Scheduled_Download_Node"), &QVXmlWriter::mScheduleElement},
            {QLatin1String("XML_Version_Number"), &QVXmlWriter::mXmlVersionElement},
            {QLatin1String("End"), nullptr},
        }};
        return table;
    }

    static const std::array<Child, 14>& children()
    {
        static const std::array<Child, 14> table{{
            {QLatin1String("Authentication_Node"), &QVXmlWriter::mAggregateElem, &QVXmlWriter::mAuthenticationElem},
            {QLatin1String("FavouriteFolder_Node"), &QVXmlWriter::mAggregateElem, &QVXmlWriter::mFavouriteElem},
            {QLatin1String("Favourite_Action"), &QVXmlWriter::mFavouriteElem, &QVXmlWriter::mFavouriteActionElement},
            {QLatin1String("SmartFolder_Node"), &QVXmlWriter::mAggregateElem, &QVXmlWriter::mSmartElem},
            {QLatin1String("SlideShow_Node"), &QVXmlWriter::mAggregateElem, &QVXmlWriter::mSlideShowElem},
            {QLatin1String("MediaItem_Node"), &QVXmlWriter::mAggregateElem, &QVXmlWriter::mMediaElement},
            {QLatin1String("VideoItem_Node"), &QVXmlWriter::mMediaElement, &QVXmlWriter::mVideoElement},
            {QLatin1String("Media_Item_Parent_Aggregates"), &QVXmlWriter::mMediaElement,
             &QVXmlWriter::mParentAggElement},
            {QLatin1String("SmartFolder_ActionNode"), &QVXmlWriter::mSmartElem, &QVXmlWriter::mSmartActionElem},
            {QLatin1String("SmartFolder_FilterNode"), &QVXmlWriter::mSmartElem, &QVXmlWriter::mSmartFilterElem},
            {QLatin1String("SlideShow_OrderOfMediaItem"), &QVXmlWriter::mSlideShowElem,
             &QVXmlWriter::mOrderOfMediaItemElem},
            {QLatin1String("SlideShow_Transition"), &QVXmlWriter::mSlideShowElem, &QVXmlWriter::mSlideShowTansition},
            {QLatin1String("SlideShow_Time_Delay"), &QVXmlWriter::mSlideShowElem,
             &QVXmlWriter::mSlideShowTimeDelayElem},
            {QLatin1String("ScheduledDownload_Date"), &QVXmlWriter::mScheduleElement,
             &QVXmlWriter::mScheduleDateElement},
        }};
        return table;
    }
};

void QVXmlWriter::createRootElement(const QString& name)
{
    mDocument = XmlDocument::withRoot(name);
    mRootElement = mDocument.root();
}

void QVXmlWriter::createElement(const QString& name)
{
    if (mRootElement.isNull())
        return;
    for (const auto& route : QVXmlWriterRoutes::topLevel()) {
        if (name != route.name)
            continue;
        const XmlNode element = mRootElement.appendChildElement(name);
        if (route.current)
            this->*route.current = element;
        return;
    }
}

void QVXmlWriter::createChildElement(const QString& name)
{
    for (const auto& route : QVXmlWriterRoutes::children()) {
        if (name != route.name)
            continue;
        const XmlNode parent = this->*route.parent;
        if (!parent.isNull())
            this->*route.current = parent.appendChildElement(name);
        return;
    }
}

void QVXmlWriter::writeStringAttribute(const QString& value, const QString& key, int nodeType)
{
    writeAttribute(QVariant(value), key, nodeType, true);
}

void QVXmlWriter::writeObjectAttribute(const QVariant& value, const QString& key, int nodeType)
{
    writeAttribute(value, key, nodeType, false);
}

void QVXmlWriter::writeAttribute(const QVariant& value, const QString& key, int nodeType, bool isString)
{
    switch (nodeType) {
    case QVAggregateNodeType:
        writeAggrgateAttribute(value, key, isString);
        break;
    case QVMediaItemNodeType:
        writeMediaItemAttribute(value, key, isString);
        break;
    case QVSmartFolderNodeType:
        writeSmartAttribute(value, key, isString);
        break;
    case QVFavouriteFolderNodeType:
        writeFavouriteAttributes(value, key, isString);
        break;
    case QVSlideShowNodeType:
        writeSlideShowAttribute(value, key, isString);
        break;
    case QVVideoItemNodeType:
        writeVideoItemAttribute(value, key, isString);
        break;
    case QVFileHeaderNodeType:
        if (key == u"Aggregate_Key_Count" || key == u"Application_Version_Number")
            setAttribute(mSingleElement, key, value, isString);
        break;
    case QVScheduleNodeType:
        writeScheduleShowAttribute(value, key, isString);
        break;
    default:
        break;
    }
}

void QVXmlWriter::writeAggrgateAttribute(const QVariant& value, const QString& key, bool isString)
{
    // Account passwords live in the keychain only; the data file is plain text.
    if (key == u"Aggregate_User_Password")
        return;
    if (key == u"Aggregate_User_Name")
        setAttribute(mAuthenticationElem, key, value, isString);
    else
        setAttribute(mAggregateElem, key, value, isString);
}

void QVXmlWriter::writeMediaItemAttribute(const QVariant& value, const QString& key, bool isString)
{
    if (key == u"Aggregate_ParentAggregate_Id")
        setAttribute(mParentAggElement, key, value, isString);
    else
        setAttribute(mMediaElement, key, value, isString);
}

namespace {

bool isDownloadActionKey(const QString& key)
{
    return key == u"Smart_Folder_Download_Action" || key == u"Smart_Folder_Download_Option"
        || key == u"Smart_Folder_Download_Time";
}

} // namespace

void QVXmlWriter::writeSmartAttribute(const QVariant& value, const QString& key, bool isString)
{
    if (isDownloadActionKey(key))
        setAttribute(mSmartActionElem, key, value, isString);
    else if (key == u"Smart_Folder_Filter_Action" || key == u"Smart_Folder_Filter_Option"
             || key == u"Smart_Folder_Filter_Value")
        setAttribute(mSmartFilterElem, key, value, isString);
    else
        setAttribute(mSmartElem, key, value, isString);
}

void QVXmlWriter::writeFavouriteAttributes(const QVariant& value, const QString& key, bool isString)
{
    if (isDownloadActionKey(key))
        setAttribute(mFavouriteActionElement, key, value, isString);
    else
        setAttribute(mFavouriteElem, key, value, isString);
}

void QVXmlWriter::writeSlideShowAttribute(const QVariant& value, const QString& key, bool isString)
{
    if (key == u"SlideShow_Audio_File_Path")
        setAttribute(mSlideShowElem, key, value, isString);
    else if (key == u"SlideShow_Transition" || key == u"SlideShow_Time_Delay")
        setAttribute(mSlideShowTansition, key, value, isString);
}

void QVXmlWriter::writeVideoItemAttribute(const QVariant& value, const QString& key, bool isString)
{
    setAttribute(mVideoElement, key, value, isString);
}

void QVXmlWriter::writeScheduleShowAttribute(const QVariant& value, const QString& key, bool isString)
{
    if (key == u"Application_Version_Number")
        setAttribute(mXmlVersionElement, key, value, isString);
    else if (key == u"ScheduledDownload_Date")
        setAttribute(mScheduleDateElement, key, value, isString);
    else
        setAttribute(mScheduleElement, key, value, isString);
}

void QVXmlWriter::setAttribute(const XmlNode& element, const QString& key, const QVariant& value, bool isString)
{
    if (element.isNull())
        return;
    if (isString)
        element.setAttribute(key, value.toString());
    else
        addObjectValueToNode(element, key, value);
}

void QVXmlWriter::addObjectValueToNode(const XmlNode& element, const QString& key, const QVariant& value)
{
    if (element.isNull())
        return;
    QString text;
    switch (value.typeId()) {
    case QMetaType::Bool:
        text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case QMetaType::Float:
        text = QString::number(value.toFloat(), 'g', QLocale::FloatingPointShortest);
        break;
    case QMetaType::Double:
        text = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        break;
    case QMetaType::QDateTime:
        text = value.toDateTime().toString(Qt::ISODate);
        break;
    case QMetaType::QDate:
        text = value.toDate().toString(Qt::ISODate);
        break;
    case QMetaType::QByteArray:
        text = QString::fromLatin1(value.toByteArray().toBase64());
        break;
    default:
        text = value.toString();
        break;
    }
    element.setAttribute(key, text);
}

int QVXmlWriter::writeDataToXml(const QString& path)
{
    if (mRootElement.isNull())
        return -1;
    return mDocument.save(path) ? 0 : -1;
}
