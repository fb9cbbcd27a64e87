#pragma once

#include <QRectF>
#include <QStyledItemDelegate>

class QVOutlineViewNode;

// Draws a source-list row: the icon, the name (truncated at the tail) and the unviewed-count badge of a
// collection, or a group header's name in its own bold face; the busy mark in the progress column. Names are
// edited in place only where the row's collection can be deleted (and is not the burn collection). Main thread.
class QVImageAndTextCell : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 20;
    static constexpr int kTallHeaderHeight = 21; // the collections and search-results headers
    static constexpr int kBadgeHeight = 14;
    static constexpr int kIconGap = 8; // between the icon and an edited name

    // The badge of a count: its width and where its text starts inside it.
    struct BadgeGeometry {
        int width = 0;
        int textOffset = 0;
        int textWidth = 0;
    };
    static BadgeGeometry badgeGeometry(int count);
    static int rowHeight(const QVOutlineViewNode* node);

    explicit QVImageAndTextCell(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void drawHeader(QPainter& painter, const QRect& frame, const QVOutlineViewNode& node) const;
    void drawRowContents(
        QPainter& painter, const QRect& frame, const QVOutlineViewNode& node, bool highlighted, bool focused) const;
    void drawBadge(QPainter& painter, const QPointF& at, int count, bool highlighted, bool focused) const;
};
