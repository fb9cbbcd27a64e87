// The shared field editor on line edits (pasting lines, Select All and Select None, Escape, undo and redo), the
// borderless text field (focus frame, selection, moving on at the end of editing), the bold centred label and
// the version table's info cell.

#include "views/Controls/QVCustomFontTextFeild.h"
#include "views/Controls/QVTextField.h"
#include "views/Controls/QVTextView.h"
#include "views/Controls/QVVersionInfoTextFieldCell.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A shown, active window holding `count` line edits made by `make`.
template <class Field> struct FieldWindow {
    // Creates the fields as children of the window in order, which is also the order in which Tab
    // visits them.
    explicit FieldWindow(int count)
    {
        auto* layout = new QVBoxLayout(&window);
        for (int i = 0; i < count; ++i) {
            fields.push_back(new Field(&window));
            layout->addWidget(fields.back());
        }
        window.show();
        window.activateWindow();
        // Keyboard focus belongs to the active window; without this wait focusWidget() could still
        // be null when a test sends its keys.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
    // These pointers own nothing: the window deletes the fields as its children, so they are valid
    // as long as this object lives.
    std::vector<Field*> fields;
};

// Looks an action up by its object name, which does not change with the language as its text does.
// Returns null if the menu has none, so callers check before use.
QAction* actionNamed(QMenu& menu, const char* name)
{
    for (QAction* action : menu.actions()) {
        if (action->objectName() == QLatin1String(name))
            return action;
    }
    return nullptr;
}

TEST(FieldEditor, IsOneInstance)
{
    EXPECT_EQ(&QVTextView::fieldEditor(), &QVTextView::fieldEditor());
}

TEST(FieldEditor, PastedLinesBecomeOneLineAndTheClipboardKeepsThem)
{
    // A line break turns into one space, and "\r\n" counts as one break, so "one\r\ntwo\r\n" ends
    // in a single space. The limit applies after joining: "abc defgh" is cut at 5 characters to
    // "abc d". 32767 is the line edit's own default limit.
    const struct {
        const char* name;
        QString clipboard;
        int maxLength;
        bool readOnly;
        QString result;
    } cases[] = {
        { "two lines", QStringLiteral("a\nb"), 32767, false, QStringLiteral("a b") },
        { "carriage returns", QStringLiteral("one\r\ntwo\r\n"), 32767, false, QStringLiteral("one two ") },
        { "plain text", QStringLiteral("plain"), 32767, false, QStringLiteral("plain") },
        { "the field's limit", QStringLiteral("abc\ndefgh"), 5, false, QStringLiteral("abc d") },
        { "read-only field", QStringLiteral("x\ny"), 32767, true, QString() },
    };
    for (const auto& c : cases) {
        FieldWindow<QLineEdit> shown(1);
        QLineEdit* field = shown.fields.front();
        field->setMaxLength(c.maxLength);
        field->setReadOnly(c.readOnly);
        // Management is asked for through the window, not the field; the check after it confirms
        // that the field inside was reached.
        QVTextView::fieldEditor().manageLineEditsOf(&shown.window);
        EXPECT_TRUE(QVTextView::isManaging(field));
        field->setFocus();
        QGuiApplication::clipboard()->setText(c.clipboard);
        QTest::keySequence(field, QKeySequence::Paste);
        EXPECT_EQ(field->text(), c.result) << c.name;
        // Joining the lines must not be done by rewriting the clipboard, because other programs
        // still expect the text with its breaks.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard) << c.name;
    }
}

TEST(FieldEditor, TheContextMenuPastesOneLine)
{
    FieldWindow<QLineEdit> shown(1);
    QLineEdit* field = shown.fields.front();
    QGuiApplication::clipboard()->setText(QStringLiteral("left\nright"));
    // The caller owns the returned menu. The field was not put under management here, so the menu
    // has to join the lines by itself.
    std::unique_ptr<QMenu> menu(QVTextView::contextMenuFor(*field));
    QAction* paste = actionNamed(*menu, "edit-paste");
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("left right"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("left\nright"));
}

TEST(FieldEditor, SelectAllAndSelectNoneAreOfferedOnlyWhenTheyChangeSomething)
{
    // Select None is offered only for a full selection: with 2 of 5 characters selected, Select
    // All is still the one on offer. An empty field offers neither.
    const struct {
        const char* name;
        QString text;
        int selectionStart; // -1: nothing selected
        int selectionLength;
        bool selectAll;
        bool selectNone;
    } cases[] = {
        { "empty", QString(), -1, 0, false, false },
        { "nothing selected", QStringLiteral("words"), -1, 0, true, false },
        { "part selected", QStringLiteral("words"), 1, 2, true, false },
        { "all selected", QStringLiteral("words"), 0, 5, false, true },
    };
    for (const auto& c : cases) {
        QLineEdit field;
        // The text goes in first, since setting it drops an existing selection.
        field.setText(c.text);
        if (c.selectionStart >= 0)
            field.setSelection(c.selectionStart, c.selectionLength);
        EXPECT_EQ(QVTextView::canSelectAll(field), c.selectAll) << c.name;
        EXPECT_EQ(QVTextView::canSelectNone(field), c.selectNone) << c.name;
        std::unique_ptr<QMenu> menu(QVTextView::contextMenuFor(field));
        ASSERT_NE(actionNamed(*menu, "select-all"), nullptr);
        // The menu entry must agree with canSelectAll, so the two cannot drift apart.
        EXPECT_EQ(actionNamed(*menu, "select-all")->isEnabled(), c.selectAll) << c.name;
    }
    QLineEdit field;
    field.setText(QStringLiteral("kept"));
    field.selectAll();
    // Dropping the selection must leave the text alone.
    QVTextView::selectNone(field);
    EXPECT_EQ(field.text(), QStringLiteral("kept"));
    EXPECT_FALSE(field.hasSelectedText());
}

TEST(FieldEditor, EscapeUndoesTheLastChangeAndKeepsTheFieldFocused)
{
    // The second field gives the focus somewhere to go, so the last check would notice if Escape
    // moved it.
    FieldWindow<QLineEdit> shown(2);
    QLineEdit* field = shown.fields.front();
    QVTextView::fieldEditor().manageLineEdit(field);
    // Setting the text clears the undo history, so undoing leads back to "start" and not to an
    // empty field.
    field->setText(QStringLiteral("start"));
    field->setFocus();
    // Puts the caret behind "start" with nothing selected, so the typed letters are appended and
    // do not replace it.
    field->end(false);
    QTest::keyClicks(field, QStringLiteral("abc"));
    EXPECT_EQ(field->text(), QStringLiteral("startabc"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->text(), QStringLiteral("start"));
    EXPECT_EQ(QApplication::focusWidget(), field);
}

TEST(FieldEditor, CtrlZUndoesAndCtrlShiftZRedoes)
{
    FieldWindow<QLineEdit> shown(1);
    QLineEdit* field = shown.fields.front();
    QVTextView::fieldEditor().manageLineEdit(field);
    field->setFocus();
    // Two key presses in a row form one undo step, so a single Ctrl+Z empties the field and a
    // single redo brings both letters back.
    QTest::keyClicks(field, QStringLiteral("xy"));
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QString());
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(field->text(), QStringLiteral("xy"));
}

TEST(TextField, BorderlessTwoPointsTallerWithTheArrowCursor)
{
    QLineEdit plain;
    QVTextField field;
    EXPECT_FALSE(field.hasFrame());
    EXPECT_EQ(field.cursor().shape(), Qt::ArrowCursor);
    // The frame has to go before the heights are compared, or its width would be counted in the
    // difference of 2.
    plain.setFrame(false);
    EXPECT_EQ(field.sizeHint().height(), plain.sizeHint().height() + 2);
    // With a transparent base colour, whatever lies behind the field shows through.
    EXPECT_EQ(field.palette().color(QPalette::Base).alpha(), 0);
}

TEST(TextField, FocusSelectsTheTextAndDrawsTheFrameWhileEditable)
{
    FieldWindow<QVTextField> shown(2);
    QVTextField* field = shown.fields.front();
    field->setText(QStringLiteral("all of it"));
    // Focus is moved to the other field first, so that the next call is a real change of focus
    // with the Tab reason.
    shown.fields.back()->setFocus();
    field->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(field->selectedText(), QStringLiteral("all of it"));
    EXPECT_TRUE(field->displaysFocus());
    EXPECT_TRUE(field->drawsFocusFrame());
    // The frame is white along the bounds.
    const QImage picture = field->grab().toImage();
    // Samples the middle of the top row, which lies on the frame but away from the corners.
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, 0), QColor(Qt::white));
    // The frame depends on being editable as well as on focus: the field is still focused here,
    // and losing editability alone removes it.
    field->setReadOnly(true);
    EXPECT_FALSE(field->drawsFocusFrame());

    QVTextField* readOnly = shown.fields.back();
    readOnly->setReadOnly(true);
    // A click on a read-only field must not bring up the frame either.
    QTest::mouseClick(readOnly, Qt::LeftButton);
    EXPECT_FALSE(readOnly->drawsFocusFrame());
}

TEST(TextField, TabMovesOnOrSelectsTheFieldAgainWhereTheLoopLeadsNowhere)
{
    {
        // The block closes this window before the second one opens, so the two do not compete for
        // activation.
        FieldWindow<QVTextField> alone(1);
        QVTextField* field = alone.fields.front();
        field->setText(QStringLiteral("only"));
        field->setFocus();
        // Clears the selection, so the selected text found afterwards must come from the Tab key.
        field->deselect();
        QSignalSpy ended(field, &QVTextField::textDidEndEditing);
        QTest::keyClick(field, Qt::Key_Tab);
        // Reading the first recorded signal needs one to exist, so a wrong count ends the test
        // here.
        ASSERT_EQ(ended.size(), 1);
        EXPECT_EQ(ended.first().first().toInt(), QVTextField::kTabMovement);
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(field->selectedText(), QStringLiteral("only"));
        EXPECT_TRUE(field->displaysFocus());
    }
    FieldWindow<QVTextField> two(2);
    QVTextField* first = two.fields.front();
    first->setFocus();
    QSignalSpy ended(first, &QVTextField::textDidEndEditing);
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), two.fields.back());
    // With a second field to go to, the first one gives up its focus display, unlike the lone
    // field above.
    EXPECT_FALSE(first->displaysFocus());
    ASSERT_EQ(ended.size(), 1);
    // Shift+Tab arrives in Qt as the Backtab key with Shift held.
    QTest::keyClick(two.fields.back(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), first);
}

TEST(TextField, ReturnSendsTheActionAndSelectsTheTextAgain)
{
    FieldWindow<QVTextField> shown(1);
    QVTextField* field = shown.fields.front();
    field->setFocus();
    // Typing leaves nothing selected, so the selection checked at the end is the work of Return.
    // Both signals are expected once: the action and the end of editing.
    QTest::keyClicks(field, QStringLiteral("typed"));
    QSignalSpy returned(field, &QLineEdit::returnPressed);
    QSignalSpy ended(field, &QVTextField::textDidEndEditing);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(returned.size(), 1);
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended.first().first().toInt(), QVTextField::kReturnMovement);
    EXPECT_EQ(field->selectedText(), QStringLiteral("typed"));
}

TEST(CustomFontTextField, BoldCentredWhiteOrGreyedWhenDisabled)
{
    QVCustomFontTextFeild label;
    label.setText(QStringLiteral("00:42"));
    EXPECT_TRUE(label.font().bold());
    EXPECT_EQ(label.alignment(), Qt::AlignCenter);
    EXPECT_EQ(label.textColour(), QColor(Qt::white));
    label.setEnabled(false);
    EXPECT_EQ(label.text(), QStringLiteral("00:42"));
    // The grey comes from the application's palette, so the test follows the current style. The
    // next check makes sure that this colour differs from white, without which the comparison
    // would prove little.
    EXPECT_EQ(label.textColour(), QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_NE(label.textColour(), QColor(Qt::white));
    label.setEnabled(true);
    EXPECT_EQ(label.textColour(), QColor(Qt::white));
}

TEST(VersionInfoCell, DrawsTheInfoPictureAtTheRightEndOnlyWhenAsked)
{
    // The picture is 14 by 14, one below the top and six short of the right edge: 10 + 100 - 6 -
    // 14 = 90.
    EXPECT_EQ(QVVersionInfoTextFieldCell::infoImageRect(QRectF(10, 20, 100, 18)), QRectF(90, 21, 14, 14));
    // The one cell holds no data, so no text can put ink where the picture is looked for.
    QStandardItemModel model(1, 1);
    // Paints the cell on a transparent image and counts the pixels that received colour inside the
    // picture's rectangle.
    const auto paintedInfo = [&](bool flag) {
        QVVersionInfoTextFieldCell cell;
        EXPECT_FALSE(cell.shouldSetInfoImage());
        cell.setInfoImage(flag);
        QImage image(120, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        // With this rectangle the picture's place is x = 120 - 6 - 14 = 100 and y = 1, the square
        // that the loops scan.
        option.rect = QRect(0, 0, 120, 20);
        cell.paint(&painter, option, model.index(0, 0));
        // The painter has to finish before the pixels are read.
        painter.end();
        int inked = 0;
        for (int y = 1; y < 15; ++y) {
            for (int x = 100; x < 114; ++x)
                inked += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
        return inked;
    };
    EXPECT_GT(paintedInfo(true), 0);
    EXPECT_EQ(paintedInfo(false), 0);
}

} // namespace
