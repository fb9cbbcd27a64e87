#include "views/Controls/QVTextView.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>

namespace {

const char* const kManagedProperty = "qvFieldEditorManaged";

// The line edit's own menu entry: named by newer Qt versions, else known by its (translated) title.
bool isStandardAction(QAction& action, const char* name, const char* title)
{
    if (action.objectName() == QLatin1String(name))
        return true;
    if (action.text().section(QLatin1Char('\t'), 0, 0) != QCoreApplication::translate("QLineEdit", title))
        return false;
    action.setObjectName(QLatin1String(name));
    return true;
}

} // namespace

QVTextView& QVTextView::fieldEditor()
{
    // Made once, under the static's own lock; never freed, as windows keep handing it out until the end.
    static QVTextView* const sEditor = new QVTextView;
    return *sEditor;
}

void QVTextView::manageLineEdit(QLineEdit* field)
{
    if (!field || isManaging(field))
        return;
    field->setProperty(kManagedProperty, true);
    field->installEventFilter(this);
}

void QVTextView::manageLineEditsOf(QWidget* window)
{
    if (!window)
        return;
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
        // A spin box's or combo box's own line edit is part of that control, which handles its keys itself.
        QWidget* owner = field->parentWidget();
        if (qobject_cast<QAbstractSpinBox*>(owner) || qobject_cast<QComboBox*>(owner))
            continue;
        manageLineEdit(field);
    }
}

bool QVTextView::isManaging(const QLineEdit* field)
{
    return field && field->property(kManagedProperty).toBool();
}

bool QVTextView::canSelectAll(const QLineEdit& field)
{
    return !field.text().isEmpty() && field.selectedText().size() != field.text().size();
}

bool QVTextView::canSelectNone(const QLineEdit& field)
{
    return !field.text().isEmpty() && field.selectedText().size() == field.text().size();
}

void QVTextView::selectNone(QLineEdit& field)
{
    if (!field.text().isEmpty())
        field.deselect();
}

QString QVTextView::joinedLines(const QString& text)
{
    static const QRegularExpression kLineBreak(QStringLiteral("\r?\n"));
    return QString(text).replace(kLineBreak, QStringLiteral(" "));
}

void QVTextView::paste(QLineEdit& field)
{
    if (field.isReadOnly())
        return;
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    // Joined for this field only: the clipboard keeps the user's lines for every other program.
    field.insert(joinedLines(text));
}

QMenu* QVTextView::contextMenuFor(QLineEdit& field)
{
    QMenu* menu = field.createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        if (isStandardAction(*action, "edit-paste", "&Paste")) {
            QObject::disconnect(action, nullptr, &field, nullptr); // the line edit's own paste
            QObject::connect(action, &QAction::triggered, &field, [&field] { paste(field); });
        } else if (isStandardAction(*action, "select-all", "Select All")) {
            action->setEnabled(canSelectAll(field));
        }
    }
    return menu;
}

bool QVTextView::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ContextMenu) {
        QMenu* menu = contextMenuFor(*field);
        menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        delete menu;
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Paste)) {
        paste(*field);
        return true;
    }
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Z && (modifiers & Qt::ControlModifier)) {
        if (modifiers & Qt::ShiftModifier)
            field->redo();
        else
            field->undo();
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        field->undo();
        field->setFocus(Qt::OtherFocusReason);
        return false; // the window still hears Escape (a sheet's Cancel)
    }
    return QObject::eventFilter(watched, event);
}
