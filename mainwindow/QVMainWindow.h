#pragma once

#include "mainwindow/QVFrameImages.h"

#include <QMainWindow>
#include <QPointer>
#include <QSize>

class QSplitter;
class QToolBar;
class QVBoxLayout;
class QVContentPaneController;
class QVOutlineViewController;
class QVUserProfileHandler;
class QVToolBarHandlr;

// The program's main window: a framed background composed from the frame images (recomposed at every resize),
// a minimum size of at least 150 points a side, and the places the toolbar, the source list (left), the
// content pane (right) and the status line (the bottom band) fill. Command-Option-Control-I (here
// Ctrl+Alt+Meta+I, other modifiers aside) puts the support information on the clipboard. A drop of another
// program (text, files) is taken nowhere in it: the person is told what can be dropped. Main thread only.
class QVMainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kMinimumSide = 150;
    static constexpr QSize kDefaultMinimumSize { 640, 400 };

    explicit QVMainWindow(QWidget* parent = nullptr);
    ~QVMainWindow() override;

    // The minimum size becomes the given one with each side at least kMinimumSide.
    void setMinSize(const QSize& size);

    // The places later parts fill. Each view put in is owned by the window from then on; the previous one is
    // handed back (nullptr when there was only the empty place).
    QToolBar* mainToolBar() const { return mToolBar; }
    QWidget* setSourceListView(QWidget* view);
    QWidget* setContentView(QWidget* view);
    QWidget* sourceListView() const;
    QWidget* contentView() const;
    QWidget* statusPlace() const { return mStatusPlace; }
    // The source list, placed at the left with its add and delete buttons in the bottom band.
    QVOutlineViewController* outlineViewController() const { return mOutlineViewController; }
    // The photo-album site's accounts: their sheet, and the pop-up the content pane shows.
    QVUserProfileHandler* userProfileHandler() const { return mUserProfileHandler; }
    // The toolbar's view-type switch, search field and View menu.
    QVToolBarHandlr* toolBarHandlr() const { return mToolBarHandlr; }
    // The content pane, placed at the right.
    QVContentPaneController* contentPaneController() const;

    // Puts the support information on the clipboard.
    void copyInfo();
    // Whether a key press is the support-information chord: the I key with Ctrl, Alt and Meta all held.
    static bool isSupportInfoChord(int key, Qt::KeyboardModifiers modifiers);
    // Whether a key press asks for the focused view's menu: the menu key, or Shift+F10.
    static bool isContextMenuKey(int key, Qt::KeyboardModifiers modifiers);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The toolbar's switch, filter and searches drive the pane; the pane's view type and shown collection come back.
    void connectToolBarAndContentPane();
    // Sends the focused view of this window a keyboard menu event; false when the focus is elsewhere.
    bool openKeyboardMenu();
    // The controls Tab walks, in order; the chain is laid again whenever views move.
    QList<QWidget*> tabChain() const;
    void updateTabChain();
    void updateBackground();
    void composeBackgroundIfNeeded();
    int frameTop() const;
    QWidget* replaceInPlace(int index, QWidget* view);
    // A drag or drop event of another program's drag over any view of this window.
    bool isDropFromAnotherProgram(QObject* watched, QEvent* event) const;
    void tellWhatCanBeDropped();

    QVFrameImages mFrameImages;
    QImage mBackground; // the framed background below the menu bar, recomposed when the size or pixel ratio changes
    QToolBar* mToolBar = nullptr;
    QSplitter* mSplitter = nullptr;
    QWidget* mStatusPlace = nullptr;
    QVOutlineViewController* mOutlineViewController = nullptr;
    QVUserProfileHandler* mUserProfileHandler = nullptr;
    QVToolBarHandlr* mToolBarHandlr = nullptr;
    QPointer<QVContentPaneController> mContentPaneController; // ends with its view, which may be handed back
};
