#pragma once

#include <QString>
#include <QWidget>

class QToolButton;

// One collapsible section of the item-info window: a base view that always stays in the window, holding a
// disclosure toggle and a content view that is shown or hidden. Opening a section grows the window downwards by
// the content's height and closing it shrinks the window by as much; the state (1 open, 0 closed) is kept in the
// user defaults under the section's own key, absent meaning open. Main thread.
class QVItemInfoSection : public QWidget {
    Q_OBJECT

public:
    // Takes the content view as its child.
    QVItemInfoSection(const QString& title, const QString& defaultsKey, QWidget* content, QWidget* parent = nullptr);

    int state() const { return mState; }
    // 1 adds the content view, 0 removes it; the window follows at once. The same state again does nothing.
    void setState(int state);
    // The stored state, or 1 when none is stored.
    void restoreState();
    void saveState() const;

    QWidget* contentView() const { return mContent; }
    QToolButton* toggleButton() const { return mToggle; }
    QString defaultsKey() const { return mDefaultsKey; }

private:
    void showState();

    QString mDefaultsKey;
    QWidget* mContent = nullptr;
    QToolButton* mToggle = nullptr;
    int mState = 1;
};
