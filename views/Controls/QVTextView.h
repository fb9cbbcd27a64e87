#pragma once

#include <QObject>
#include <QString>

class QEvent;
class QLineEdit;
class QMenu;
class QWidget;

// The one field editor of the application's windows. Qt's line edits edit themselves, so the shared editor is a
// behaviour the windows put on their line edits: pasted line breaks become spaces (the clipboard is left as it
// was), Escape undoes the last change and keeps the field focused, Ctrl+Z and Ctrl+Shift+Z undo and redo, and
// Select All and Select None are offered only when they would change something. Made on first use, never
// freed. Main thread.
class QVTextView : public QObject {
    Q_OBJECT

public:
    static QVTextView& fieldEditor();

    QVTextView(const QVTextView&) = delete;
    QVTextView& operator=(const QVTextView&) = delete;

    // Makes this the editor of the field, or of every text field the window holds now (not the line edits that
    // spin boxes and combo boxes hold).
    void manageLineEdit(QLineEdit* field);
    void manageLineEditsOf(QWidget* window);
    // Whether the field is edited through this editor (what "the field editor is first responder" asks).
    static bool isManaging(const QLineEdit* field);

    // Select All: text there and not all of it selected. Select None: text there and all of it selected.
    static bool canSelectAll(const QLineEdit& field);
    static bool canSelectNone(const QLineEdit& field);
    // Drops the selection and keeps the text.
    static void selectNone(QLineEdit& field);
    // Every line feed (and the carriage return before it) becomes one space.
    static QString joinedLines(const QString& text);
    // Inserts the clipboard's text as one line; a clipboard without text changes nothing.
    static void paste(QLineEdit& field);
    // The field's context menu with paste going through paste() and Select All validated as above. The caller
    // owns it.
    static QMenu* contextMenuFor(QLineEdit& field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVTextView() = default;
};
