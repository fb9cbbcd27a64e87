#pragma once

#include <QStyledItemDelegate>

// A table cell that can draw the small info picture at its right end (the version table's "Installed"
// column). Main thread (painting).
class QVVersionInfoTextFieldCell : public QStyledItemDelegate {
    Q_OBJECT

public:
    inline static const QString kInfoImageName = QStringLiteral("App_Version_Info");
    static constexpr qreal kImageSide = 14.0;

    explicit QVVersionInfoTextFieldCell(QObject* parent = nullptr);

    void setInfoImage(bool show) { bShouldSetInfoImage = show; }
    bool shouldSetInfoImage() const { return bShouldSetInfoImage; }
    // Where the picture goes in a cell of that frame.
    static QRectF infoImageRect(const QRectF& frame);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool bShouldSetInfoImage = false;
};
