#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// The content pane's carrier: it shows exactly one item view, either alone or inside the strip container, where
// the view sits above a band of kStripHeight that holds the strip's controls. A view taken out stays alive,
// hidden in the holder's keeper, for the next switch; a view marked with kNotKeptProperty (the movie view, which
// playback owns) is only let go. Main thread.
class QVContentViewHolder : public QWidget {
    Q_OBJECT

public:
    static constexpr int kStripHeight = 34;
    static constexpr const char* kNotKeptProperty = "QVNotKept";

    explicit QVContentViewHolder(QWidget* parent = nullptr);

    // Shows the view, in the strip container with the strip in its band when a strip is given.
    void showView(QWidget* view, QWidget* strip = nullptr);
    // Takes the view on show out (kept or let go) and shows nothing.
    void clear();
    QWidget* currentView() const { return mCurrent; }
    bool isStripShown() const;
    QWidget* stripContainer() const { return mStripContainer; }
    QWidget* keeper() const { return mKeeper; }

private:
    void takeOut(QWidget* view);

    QVBoxLayout* mLayout = nullptr;
    QWidget* mKeeper = nullptr;
    QWidget* mStripContainer = nullptr;
    QVBoxLayout* mStripViewSlot = nullptr;
    QWidget* mStripBand = nullptr;
    QPointer<QWidget> mCurrent;
    QPointer<QWidget> mStrip;
};
