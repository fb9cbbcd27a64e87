#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractButton;
class QLabel;
class QVProgressWheel;

// Keeps the states of the two background activities the main window shows with its spinning wheel and status
// title: a video export and the fetching of a site's data. Shows the wheel while either runs and names in the
// title what still runs, in the shadowed title style that the content pane may use for its own status line.
// The quit check reads the export state. While an export runs, its progress shows as the title's tool tip and
// a stop button next to the title ends it. One shared instance; main thread only.
class QVProgressIndicatorController : public QObject {
    Q_OBJECT

public:
    // Codes of animationStart and animationStop.
    enum Activity : int {
        kExportStarted = 0,
        kExportEnded = 1,
        kFetchingStarted = 2,
        kFetchingEnded = 3,
        kFetchingDisplayEnded = 4, // the fetching display ends at once (the fetching state stays)
        kFetchingDisplayEndedAtOnce = 5, // the same
    };
    // The states: 1 while the activity does not run, 0 while it runs.
    static constexpr int kIdle = 1;
    static constexpr int kRunning = 0;

    inline static const QString kExportingKey = QStringLiteral("Exporting");
    inline static const QString kFetchingDataKey = QStringLiteral("Fetching Data");
    inline static const QString kExportingAndFetchingKey = QStringLiteral("Exporting and Fetching Data");
    inline static const QString kExportProgressKey = QStringLiteral("Export_Progress");
    inline static const QString kStopExportKey = QStringLiteral("Export_Stop");

    // The shared instance, made on first use. Other instances are for tests.
    static QVProgressIndicatorController* sharedProgressIndicatorController();
    explicit QVProgressIndicatorController(QObject* parent = nullptr);

    void animationStart(int code);
    void animationStop(int code);

    int exportState() const { return mExportState; }
    int dataFetchingState() const { return mDateFetchingState; }
    void setExportState(int state) { mExportState = state; }
    void setDataFetchingState(int state) { mDateFetchingState = state; }

    // The title as shown: the text followed by "...".
    static QString attributedStringValue(const QString& text);
    // Black at 35 % under white text, else white at 65 %.
    static QColor shadowColourForText(const QColor& textColour);
    // Gives the field the soft shadow of titles, coloured for its text colour.
    static void applyTitleShadow(QLabel& field);
    // Puts the styled title into the field: left aligned, cut at its end when too long, with the soft shadow.
    static void applyTitleStyle(QLabel& field, const QString& text);

    void showAndStartAnimation();
    void stopAndHideAnimation();
    // The title from the two states; empty and plain while nothing runs.
    void setProgressStateTitle();

    bool isWheelShown() const { return mWheelShown; }
    QString title() const { return mTitle; }

    // The wheel, title field and stop button the controller drives (the main window's); the last ones given
    // are used. They are not owned.
    void setViews(QVProgressWheel* wheel, QLabel* field, QAbstractButton* stopButton);

    // The running export's share done (0 to 1; below 0 while unknown) and how to stop it. The stop button
    // shows while an export runs and a stop is given.
    void setExportProgress(double fraction);
    void setExportStopper(std::function<void()> stop);

Q_SIGNALS:
    void titleChanged(const QString& title);

private:
    void setTitle(const QString& text);
    void updateStopButton();

    QPointer<QVProgressWheel> mProgressIndicatingWheel;
    QPointer<QLabel> mProgressStateField;
    QPointer<QAbstractButton> mStopButton;
    int mExportState = kIdle;
    int mDateFetchingState = kIdle;
    bool mWheelShown = false;
    QString mTitle;
    double mExportProgress = -1.0;
    std::function<void()> mExportStopper;
};
