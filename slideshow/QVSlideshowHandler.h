#pragma once

#include "core/QVAggregateCreationResponse.h"
#include "platform/NotificationCenter.h"
#include "slideshow/QVSlideShowWindow.h"
#include "slideshow/QVSlideshowCreator.h"
#include "slideshow/QVSlideshowView.h"
#include "views/Controls/QVActivateButtonDelegate.h"

#include <QLatin1String>
#include <QList>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QFileDialog;
class QLabel;
class QLineEdit;

class QScrollArea;
class QVAggregate;
class QVButtonBackgroundView;
class QVMediaItem;
class QVMusicPlayer;
class QVPreview;
class QVSlideshowBrowserView;
class QVSlideshowPopUpButton;
class QVStepper;

// The slideshow editor: the view that stands in the content pane while a slideshow is selected, and the edit
// state its strip and preview draw from. It shows the large preview of the pressed photo, the button bar (Play,
// Preview, Previous, Next, the music button, Export, the transition pop-up, the delay field and its stepper) and the
// strip of the show's photos. Every edit is written straight into the collection (the transition into the next
// photo and the delay of each selected photo, the music file, the order, removed and added photos) and counted
// as an unsaved change of the registry when the strip loses the keyboard or setAggregates is called.
// Main thread.
class QVSlideshowHandler : public QWidget,
                           public QVActivateButtonDelegate,
                           public QVSlideshowViewDelegate,
                           public QVAggregateCreationResponse {
    Q_OBJECT
public:
    static constexpr int kMinDelay = 1;
    static constexpr int kMaxDelay = 60;
    // Posted when a slideshow the editor asked for exists, with the editor (QObject*) as object and the user
    // info {"Aggregate": the collection, "ignore_smart_folder_selection": true for one made by a smart folder}.
    static constexpr QLatin1String kAggregateDidCreatedNotification { "QVAggregateDidCreatedNotification" };
    static constexpr QLatin1String kCreatedAggregateKey { "Aggregate" };
    static constexpr QLatin1String kIgnoreSmartFolderSelectionKey { "ignore_smart_folder_selection" };
    // Observed: the source list's selection (user info with "aggr_type" and "aggr_key") and the registry's
    // deletions (user info with "aggr_key").
    static constexpr QLatin1String kHierarchySelectionChangedNotification { "QVHierarchySelectionChangedNotification" };
    static constexpr QLatin1String kAggregateIsDeletedNotification { "QVAggregateIsDeletedNotification" };

    // Edits `aggregate` (a slideshow; may be null: the editor then shows nothing until displayAggregate).
    explicit QVSlideshowHandler(const std::shared_ptr<QVAggregate>& aggregate = {}, QWidget* parent = nullptr);
    ~QVSlideshowHandler() override;

    // ---- hosting ----
    QWidget* getMainView() { return this; }
    QVSlideshowBrowserView* slideshowThumbnailView() const { return mThumbnailBrowserView; }
    // Shows another slideshow (a selection change in the source list): a running preview stops, the first
    // photo is pressed and selected, or the controls are disabled for an empty show. Null keeps the current one.
    void displayAggregate(const std::shared_ptr<QVAggregate>& aggregate);
    // The source list's selection changed (its notification's user info): a slideshow is looked up in the
    // registry and shown.
    void displayContentForChangedItem(const QVariantMap& selection);

    // ---- making slideshows ----
    // A new slideshow of these photos (the content pane's selected downloaded photos), named uniquely; the
    // registry answers with aggregateDidCreate.
    void messageFromContentView(const QList<std::shared_ptr<QVMediaItem>>& items);
    // The same for the items of a finished smart folder whose action makes a slideshow: items without a file are
    // left out (an empty slideshow is still made).
    void messageFromSmartFolder(const QList<std::shared_ptr<QVMediaItem>>& items);
    void aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate) override;
    // Counts the pending changes as an unsaved change of the registry (and writes the music path).
    void setAggregates();
    // The collection with this key was deleted: the editor lets go of it when it is the edited one.
    void deleteAggregate(const QString& aggregateKey);
    // The main window lost or got the keyboard.
    void widowResignkey();
    void widowBecomekey();

    // ---- edit state (the strip and the preview) ----
    std::shared_ptr<QVAggregate> mediaAggregate() const { return mAggregate; }
    int mouseDownIndex() const { return mMouseDownIndex; }
    void setMouseDownIndex(int index);
    QList<int> mediaSelectionIndexArray() const { return mSelectionIndexArray; }
    void setMediaSelectionIndexArray(const QList<int>& selection);
    QList<std::shared_ptr<QVMediaItem>> mediasWithoutTheSelectedOnes() const { return mMediasExcludingSelectedOnes; }
    void setMediasWithoutTheSelectedOnes(const QList<std::shared_ptr<QVMediaItem>>& items);
    bool isSelectionDone() const { return mSelectionFlag; }
    void setIsSelectionDone(bool flag) { mSelectionFlag = flag; }
    bool isRedrawNeeded() const { return mIsRedrawNeededFlag; }
    void setIsRedrawNeeded(bool flag) { mIsRedrawNeededFlag = flag; }
    bool isAnyChangeDoneInSlideshow() const { return mIsAnyChangeDone; }
    void setIsAnyChangeDoneInSlideshow(bool flag) { mIsAnyChangeDone = flag; }
    bool isSlideshowViewVisible() const { return mIsSlideshowViewVisible; }
    void setIsSlideshowViewVisible(bool flag) { mIsSlideshowViewVisible = flag; }
    bool isActivateButtonNeeded() const override;
    void enableButtons() { enableOrDisable(true); }
    void disableButtons() { enableOrDisable(false); }
    bool areButtonsEnabled() const { return mControlsEnabled; }
    // The delay field and the stepper show 1, the pop-up the transition with tag 1.
    void defaultValues();
    // Removes the photos at the positions (every photo in the strip's select-all mode) from the show.
    void deleteSelectedMedias(const QList<int>& indexes);
    void redrawStripAndPreview();

    // ---- commands of the button bar ----
    void setTransitionEffectsArray(int tag);
    void timeDelayStepperUpdate(int value);
    // Every keystroke in the delay field, and the end of its editing.
    void controlTextDidChange();
    void controlTextDidEndEditing();
    // The delay field's value into every selected photo.
    void setTimeDelayforSlides();
    void loadSoundOpenPanel();
    // The music file chosen in the open panel.
    void openPanelDidEnd(const QString& audioFile);
    QString audioFile() const { return mAudioFile; }
    void selectAll();
    void nextSelection();
    void previousSelection();

    // The delay field's keystroke rule: what the field shows after `text` was typed, the delay it accepted
    // (0 when none) and whether it beeps. lastValid is the last accepted delay.
    struct DelayCheck {
        QString text;
        int accepted = 0;
        bool beep = false;
    };
    static DelayCheck checkDelayText(const QString& text, int lastValid);

    // ---- playing and exporting ----
    // The in-place preview of the pressed photo's transition into the next; pressing it again ends it.
    void previewSlideshow();
    // The whole show full screen, looping, until a key or the window's closing ends it.
    void playSlideshow();
    // Asks for a movie file and exports the show to it.
    void exportToMovie();
    // Exports the show's photos and music to `path` (the save panel's answer).
    void exportToMovieAt(const QString& path);
    void stopSlideshow();
    bool isPreview() const override { return mIsPreviewActive; }
    void endSlideshow() override;
    bool isPlaying() const { return mIsPlayActive; }
    bool isSlideShowPlaying() const { return mSlideShowIsPlaying; }
    QVSlideshowView* runningSlideshowView() const { return mSlideshowView; }
    QVSlideshowCreator* runningExport() const { return mExport; }
    // The window that shows the running export's progress and stops it; none while no export runs.
    QProgressDialog* exportProgress() const { return mExportProgress; }

    // ---- seams and parts, for the content pane and tests ----
    void setBeep(std::function<void()> beep) { mBeep = std::move(beep); }
    // Asks whether to play without the missing music file; true continues. Default: a window-modal question.
    void setMissingMusicQuestion(std::function<bool()> ask) { mAskPlayWithoutMusic = std::move(ask); }
    // Makes the player of a full-screen show's music. Default: the sound output (silent without a device).
    void setMusicPlayerFactory(std::function<std::unique_ptr<QVMusicPlayer>()> make)
    {
        mMakeMusicPlayer = std::move(make);
    }
    QVPreview* preview() const { return mOpenGLView; }
    QVSlideshowPopUpButton* transitionPopUp() const { return mTransitionSelectorPopUpButton; }
    QLineEdit* delayField() const { return mTimeDelayDisplayTextField; }
    QVStepper* stepper() const { return mStepper; }
    QLabel* secondsLabel() const { return mSecondsLabel; }
    QAbstractButton* playButton() const { return mPlayButton; }
    QAbstractButton* previewButton() const { return mPreviewButton; }
    QAbstractButton* musicButton() const { return mAudioButton; }
    QAbstractButton* exportButton() const { return mExportButton; }
    QScrollArea* thumbnailScrollView() const { return mThumbnailScrollView; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

Q_SIGNALS:
    // An export ended: ok, or why not (for the user).
    void exportFinished(bool ok, const QString& errorText);

private:
    void buildViews();
    void setChatStatus();
    void restoreChatStatus();
    static void giveChatStatusBack(const std::optional<QString>& kept);
    void enableOrDisable(bool enable);
    void showDelay(int delay);
    int delayOfItemAt(int index) const;
    int transitionOfItemAt(int index) const;
    void markChanged() { mIsAnyChangeDone = true; }
    QStringList imageFilesInShowOrder() const;
    // Opens the file panel window-modally; `chosen` gets the file when the user accepts.
    void openFilePanel(QFileDialog* panel, const std::function<void(const QString&)>& chosen);
    void requestSlideshowOf(const QList<std::shared_ptr<QVMediaItem>>& items);

    // Views (made by buildViews, owned through the widget tree).
    QVSlideshowBrowserView* mThumbnailBrowserView = nullptr;
    QVPreview* mOpenGLView = nullptr;
    QScrollArea* mThumbnailScrollView = nullptr;
    QAbstractButton* mAudioButton = nullptr;
    QAbstractButton* mExportButton = nullptr;
    QAbstractButton* mPlayButton = nullptr;
    QAbstractButton* mPreviousButton = nullptr;
    QAbstractButton* mPreviewButton = nullptr;
    QAbstractButton* mNextButton = nullptr;
    QLabel* mTransitionsLabel = nullptr;
    QLabel* mPlaySlideForLabel = nullptr;
    QLabel* mSecondsLabel = nullptr;
    QLineEdit* mTimeDelayDisplayTextField = nullptr;
    QVSlideshowPopUpButton* mTransitionSelectorPopUpButton = nullptr;
    QVStepper* mStepper = nullptr;
    QVButtonBackgroundView* mButtonBar = nullptr;

    // Edit state.
    int mMouseDownIndex = -1;
    bool mSelectionFlag = false;
    bool mIsRedrawNeededFlag = false;
    bool mIsPreviewActive = false;
    bool mIsPlayActive = false;
    QList<int> mSelectionIndexArray; // ascending
    QList<std::shared_ptr<QVMediaItem>> mMediasExcludingSelectedOnes;
    QStringList mImageFiles;
    std::shared_ptr<QVAggregate> mAggregate;
    int mCheckValidNumber = 1;
    QString mAudioFile;
    bool mSlideShowIsPlaying = false;
    bool mIsAnyChangeDone = false;
    bool mIsSlideshowViewVisible = false;
    bool mControlsEnabled = false;
    bool mIsMessageFromSmartFolder = false;
    std::optional<QString> mIChatStatus; // the chat status shown before the show, to give back after it
    bool mChatStatusPending = false; // the set runs; its answer is the status to give back
    NotificationCenter::Token mSelectionObserver = 0;
    NotificationCenter::Token mDeletionObserver = 0;

    QPointer<QVSlideShowWindow> mSlideshowWindow;
    QPointer<QVSlideshowView> mSlideshowView;
    QPointer<QVSlideshowCreator> mExport;
    QPointer<QProgressDialog> mExportProgress;
    std::function<void()> mBeep;
    std::function<bool()> mAskPlayWithoutMusic;
    std::function<std::unique_ptr<QVMusicPlayer>()> mMakeMusicPlayer;
};
