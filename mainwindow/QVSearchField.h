#pragma once

#include <QLineEdit>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;

// The toolbar's search field: a line edit with a leading menu of the recent searches and a clear button of its
// own. It works in one of two modes: sending the whole text (Return, the clear button and a recent search chosen
// from the menu send searchRequested) or sending every change the user makes (textEdited; Return still sends
// searchRequested). Only changes the user makes are sent: setting the text from code sends nothing. Main thread.
class QVSearchField : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int kMaxRecentSearches = 10;

    explicit QVSearchField(QWidget* parent = nullptr);

    void setSendsWholeSearchString(bool whole) { mSendsWholeSearchString = whole; }
    bool sendsWholeSearchString() const { return mSendsWholeSearchString; }

    // The recent searches, newest first, at most kMaxRecentSearches.
    void setRecentSearches(const QStringList& searches);
    QStringList recentSearches() const { return mRecentSearches; }
    // Puts the text first (once) and drops the oldest past the cap; empty text is not kept.
    void addRecentSearch(const QString& text);

    // The menu the leading button opens, rebuilt from the recent searches each time it shows.
    QMenu* recentSearchMenu() const { return mRecentSearchMenu; }
    QAction* clearAction() const { return mClearAction; }

Q_SIGNALS:
    void searchRequested(const QString& text);

private:
    void returnWasPressed();
    void clearWasClicked();
    void rebuildRecentSearchMenu();

    bool mSendsWholeSearchString = false;
    QStringList mRecentSearches;
    QMenu* mRecentSearchMenu = nullptr;
    QAction* mRecentAction = nullptr;
    QAction* mClearAction = nullptr;
};
