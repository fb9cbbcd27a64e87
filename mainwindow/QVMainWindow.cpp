#include "mainwindow/QVMainWindow.h"

#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVOutlineView.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVSearchField.h"
#include "mainwindow/QVSiteSearch.h"
#include "mainwindow/QVSupportInfo.h"
#include "mainwindow/QVToolBarHandlr.h"
#include "mainwindow/QVUserProfileHandler.h"
#include "platform/AlertPresenter.h"
#include "views/Commands/QVItemDragPasteboard.h"
#include "views/Controls/QVDeviceImage.h"
#include "views/Controls/QVProgressIndicatorView.h"
#include "views/Controls/QVReturnKeyClicks.h"
#include "views/Controls/QVTextView.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/QVViewType.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QShortcut>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSourceListIndex = 0;
constexpr int kContentIndex = 1;
constexpr int kStatusHeight = 24;

// An empty place keeps its size and colour until its view comes.
QWidget* emptyPlace(const QString& name, const QColor& colour)
{
    auto* place = new QWidget;
    place->setObjectName(name);
    place->setAutoFillBackground(true);
    QPalette palette = place->palette();
    palette.setColor(QPalette::Window, colour);
    place->setPalette(palette);
    return place;
}

} // namespace

QVMainWindow::QVMainWindow(QWidget* parent)
    : QMainWindow(parent)
    , mFrameImages(QVFrameImages::load())
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Quorvel"));

    mToolBar = new QToolBar(this);
    mToolBar->setObjectName(QStringLiteral("MainToolbar"));
    mToolBar->setMovable(false);
    mToolBar->setFloatable(false);
    mToolBar->toggleViewAction()->setEnabled(false);
    mToolBar->setMinimumHeight(QVFrameImages::pointSize(mFrameImages.topMiddle).height());
    mToolBar->setStyleSheet(QStringLiteral("QToolBar { background: transparent; border: none; }"));
    addToolBar(Qt::TopToolBarArea, mToolBar);

    auto* central = new QWidget(this);
    central->setMouseTracking(true); // views follow the mouse without being focused
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mSplitter = new QSplitter(Qt::Horizontal, central);
    mSplitter->setObjectName(QStringLiteral("MainSplitter"));
    mSplitter->setChildrenCollapsible(false);
    mSplitter->setHandleWidth(1);
    mSplitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: #8a8f96; }"));
    mSplitter->addWidget(emptyPlace(QStringLiteral("SourceListPlace"), QColor(0xdf, 0xe4, 0xeb)));
    mSplitter->addWidget(emptyPlace(QStringLiteral("ContentPlace"), QColor(Qt::white)));
    mSplitter->widget(kSourceListIndex)->setMinimumWidth(kMinimumSide);
    mSplitter->setStretchFactor(kSourceListIndex, 0);
    mSplitter->setStretchFactor(kContentIndex, 1);
    layout->addWidget(mSplitter, 1);
    mStatusPlace = new QWidget(central);
    mStatusPlace->setObjectName(QStringLiteral("StatusPlace"));
    mStatusPlace->setFixedHeight(std::max(kStatusHeight, QVFrameImages::pointSize(mFrameImages.bottomMiddle).height()));
    layout->addWidget(mStatusPlace);
    setCentralWidget(central);

    mOutlineViewController = new QVOutlineViewController(this);
    setSourceListView(mOutlineViewController->outlineView());
    mUserProfileHandler = new QVUserProfileHandler(this, this);
    mOutlineViewController->setUserProfileHandler(mUserProfileHandler);
    mContentPaneController = new QVContentPaneController();
    setContentView(mContentPaneController->contentView());
    mContentPaneController->setInitialResponder(mOutlineViewController->outlineView());
    auto* statusLayout = new QHBoxLayout(mStatusPlace);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->addWidget(mOutlineViewController->buttonBar());
    statusLayout->addStretch(1);
    statusLayout->addWidget(new QVProgressIndicatorView(mStatusPlace)); // the export and fetching spinner
    mSplitter->setSizes({ 200, 775 });

    mToolBarHandlr = new QVToolBarHandlr(this);
    mToolBarHandlr->placeIn(mToolBar);
    mToolBarHandlr->setMainWindow(this);
    // The recent searches outlive the run.
    connect(qApp, &QCoreApplication::aboutToQuit, mToolBarHandlr,
        [handler = mToolBarHandlr] { handler->writeRecentSearchInToUserDefaults(); });
    connectToolBarAndContentPane();
    connect(mOutlineViewController->outlineView(), &QVOutlineView::playRequested, mContentPaneController,
        &QVContentPaneController::playShownCollection);
    mContentPaneController->setAccountChooser(mUserProfileHandler->switchUserButton());
    updateTabChain();
    // Ctrl+F goes to the search field from anywhere in the window.
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        QLineEdit* field = mToolBarHandlr->searchField();
        if (!field->isEnabled())
            return;
        field->setFocus(Qt::ShortcutFocusReason);
        field->selectAll();
    });

    setMinSize(kDefaultMinimumSize);
    updateBackground();
    qApp->installEventFilter(this);
    setAcceptDrops(true); // the views take no drags of other programs: the window answers them
    // The window's text fields (the search field) edit through the shared field editor.
    QVTextView::fieldEditor().manageLineEditsOf(this);
}

void QVMainWindow::connectToolBarAndContentPane()
{
    QVToolBarHandlr* toolBar = mToolBarHandlr;
    QVContentPaneController* pane = mContentPaneController;
    connect(toolBar, &QVToolBarHandlr::viewTypeChosen, pane, &QVContentPaneController::setViewType);
    connect(toolBar, &QVToolBarHandlr::filterTextEdited, pane, &QVContentPaneController::setFilterText);
    // One site search for both: the toolbar hands it text, the pane shows its answers and pages.
    auto* search = new QVSiteSearch(this);
    toolBar->setSiteSearch(search);
    pane->setSiteSearch(search);
    connect(
        pane, &QVContentPaneController::viewSwitchEnabled, toolBar, &QVToolBarHandlr::disableOrEnableSegmentControls);
    // The switch follows what the pane shows without announcing it again. The search field hands the keyboard
    // on to the shown items: the grid when it is shown alone, else the list.
    const auto keyViewFor = [pane](int type) -> QWidget* {
        return type == QVViewType::kThumbnailView ? static_cast<QWidget*>(pane->thumbnailGrid()) : pane->getListView();
    };
    toolBar->setContentKeyView(keyViewFor(pane->viewType()));
    connect(pane, &QVContentPaneController::viewTypeShown, this, [this, toolBar, keyViewFor](int type) {
        toolBar->changeTheSegmentControlTo(type);
        toolBar->setContentKeyView(keyViewFor(type));
        // The views just moved into their split views: the chain is laid again over them.
        updateTabChain();
    });
    toolBar->setShownAggregateSource([weakPane = QPointer<QVContentPaneController>(pane)] {
        return weakPane ? weakPane->getAggregate() : std::shared_ptr<QVAggregate>();
    });
}

QList<QWidget*> QVMainWindow::tabChain() const
{
    QList<QWidget*> chain { sourceListView() };
    if (mToolBarHandlr)
        chain << mToolBarHandlr->segmentedControl() << mToolBarHandlr->saveSearchButton()
              << mToolBarHandlr->searchField();
    if (mContentPaneController)
        chain << mContentPaneController->tabChain();
    if (mOutlineViewController)
        chain << mOutlineViewController->addButton() << mOutlineViewController->deleteButton();
    if (mContentPaneController)
        chain << mContentPaneController->strip().accountChooser();
    chain.removeAll(nullptr);
    return chain;
}

void QVMainWindow::updateTabChain()
{
    // Tab reads the window as the eye does: the source list, the toolbar, the pane's strip, items and zoom, the
    // buttons under the source list, the account pop-up. Controls not on show are passed over as Tab goes.
    const QList<QWidget*> chain = tabChain();
    for (qsizetype index = 0; index < chain.size(); ++index) {
        QWidget* control = chain.at(index);
        if (qobject_cast<QAbstractButton*>(control) != nullptr || qobject_cast<QComboBox*>(control) != nullptr)
            QVReturnKeyClicks::install(control);
        if (index > 0 && control->window() == this && chain.at(index - 1)->window() == this)
            QWidget::setTabOrder(chain.at(index - 1), control);
    }
}

QVMainWindow::~QVMainWindow()
{
    qApp->removeEventFilter(this);
}

void QVMainWindow::setMinSize(const QSize& size)
{
    setMinimumSize(std::max(size.width(), kMinimumSide), std::max(size.height(), kMinimumSide));
}

QWidget* QVMainWindow::replaceInPlace(int index, QWidget* view)
{
    QWidget* previous = mSplitter->widget(index);
    const QList<int> sizes = mSplitter->sizes();
    mSplitter->replaceWidget(index, view);
    mSplitter->setSizes(sizes);
    previous->setParent(nullptr);
    // An empty place is ours; a view handed in earlier goes back to whoever replaces it.
    if (previous->objectName().endsWith(QLatin1String("Place"))) {
        delete previous;
        return nullptr;
    }
    return previous;
}

QVContentPaneController* QVMainWindow::contentPaneController() const
{
    return mContentPaneController.data();
}

QWidget* QVMainWindow::setSourceListView(QWidget* view)
{
    view->setMinimumWidth(std::max(view->minimumWidth(), kMinimumSide));
    QWidget* previous = replaceInPlace(kSourceListIndex, view);
    updateTabChain();
    return previous;
}

QWidget* QVMainWindow::setContentView(QWidget* view)
{
    QWidget* previous = replaceInPlace(kContentIndex, view);
    updateTabChain();
    return previous;
}

QWidget* QVMainWindow::sourceListView() const
{
    return mSplitter->widget(kSourceListIndex);
}

QWidget* QVMainWindow::contentView() const
{
    return mSplitter->widget(kContentIndex);
}

void QVMainWindow::copyInfo()
{
    QGuiApplication::clipboard()->setText(QVSupportInfo::collect());
}

bool QVMainWindow::isSupportInfoChord(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers needed = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return key == Qt::Key_I && (modifiers & needed) == needed;
}

bool QVMainWindow::isContextMenuKey(int key, Qt::KeyboardModifiers modifiers)
{
    return (key == Qt::Key_Menu && modifiers == Qt::NoModifier)
        || (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

bool QVMainWindow::openKeyboardMenu()
{
    // Only some platforms turn the menu key into a menu, and none Shift+F10: the focused view is asked here, as
    // the platform would ask it, and opens its menu at its chosen item.
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || focus->window() != this)
        return false;
    // A text field keeps its keys, the menu key too.
    if (qobject_cast<QLineEdit*>(focus) != nullptr)
        return false;
    const QPoint middle(focus->width() / 2, focus->height() / 2);
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, middle, focus->mapToGlobal(middle));
    QCoreApplication::sendEvent(focus, &menuEvent);
    return true;
}

void QVMainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The program's menus are in by now (the program's own, File, then Controls and Help, or only Help): the View
    // menu goes right after File. A window without menus (a test's) gets no menu bar for it.
    auto* bar = qobject_cast<QMenuBar*>(menuWidget());
    QMenu* viewMenu = mToolBarHandlr->viewMenu();
    if (bar != nullptr && !bar->actions().contains(viewMenu->menuAction())) {
        const QList<QAction*> menus = bar->actions();
        bar->insertMenu(menus.size() >= 3 ? menus.at(2) : (menus.size() >= 2 ? menus.last() : nullptr), viewMenu);
    }
}

void QVMainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    updateBackground();
}

bool QVMainWindow::isDropFromAnotherProgram(QObject* watched, QEvent* event) const
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        return false;
    }
    // A drag has no source here only when it comes from another program. The views handle the program's own,
    // and drags of items in the program's format (the slideshow strip takes those wherever they come from).
    const auto* drop = static_cast<QDropEvent*>(event);
    return watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this && drop->source() == nullptr
        && !QVItemDragPasteboard::hasItems(drop->mimeData());
}

void QVMainWindow::tellWhatCanBeDropped()
{
    AlertPresenter::shared().showAlert(Alert::fromKeys(QStringLiteral("Drop_Not_Taken_Title"),
                                           QStringLiteral("Drop_Not_Taken_Msg"), { QStringLiteral("OK") }),
        this, [](int) {});
}

bool QVMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Nothing another program drags is taken here (only the program's own items are). The drag is let in
    // wherever it goes, so that letting go of it says what can be dropped instead of doing nothing.
    if (isDropFromAnotherProgram(watched, event)) {
        auto* drop = static_cast<QDropEvent*>(event);
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (event->type() == QEvent::Drop)
            tellWhatCanBeDropped();
        return true;
    }
    // The chord is heard whichever view of this window has the focus.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == this) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isSupportInfoChord(key->key(), key->modifiers())) {
            copyInfo();
            return true;
        }
        if (isContextMenuKey(key->key(), key->modifiers()) && openKeyboardMenu())
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

int QVMainWindow::frameTop() const
{
    // The menu bar, where the desktop puts it inside the window, stays as the desktop draws it.
    const QWidget* menu = menuWidget();
    return menu != nullptr && menu->isVisible() ? menu->geometry().bottom() + 1 : 0;
}

void QVMainWindow::updateBackground()
{
    composeBackgroundIfNeeded();
    update();
}

void QVMainWindow::composeBackgroundIfNeeded()
{
    // At the screen's pixels, so that the frame stays sharp on a HiDPI screen; a move to a screen of another
    // ratio composes it again.
    const qreal ratio = devicePixelRatioF();
    if (mFrameImages.devicePixelRatio != ratio)
        mFrameImages = QVFrameImages::load(ratio);
    const QSize framed(width(), std::max(0, height() - frameTop()));
    if (mBackground.size() != QVDeviceImage::pixelSize(framed, ratio) || mBackground.devicePixelRatio() != ratio)
        mBackground = composeFramedBackground(framed, mFrameImages);
}

void QVMainWindow::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    composeBackgroundIfNeeded();
    QPainter painter(this);
    painter.drawImage(0, frameTop(), mBackground);
}
