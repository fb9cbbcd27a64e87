#pragma once

#include "playback/Channel/QVChannelTableCell.h"
#include "playback/Channel/QVPlayInfoCell.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QString>
#include <QWidget>

class QVChannelTableView;

// What feeds the channel list: its row count, each row's cells just before they are drawn, and the selection's
// moves.
class QVChannelTableDataSource {
public:
    virtual ~QVChannelTableDataSource() = default;
    virtual int numberOfRowsInTableView(QVChannelTableView* list) = 0;
    // column is "ChannelList" (the row cell) or "PlayInfoTableColumn" (the play-info cell).
    virtual void willDisplayCell(QVChannelTableView* list, QVChannelTableCell& cell, int row) = 0;
    virtual void willDisplayPlayInfoCell(QVChannelTableView* list, QVPlayInfoCell& cell, int row) = 0;
    virtual void tableViewSelectionIsChanging(QVChannelTableView* list) = 0;
    virtual void tableViewSelectionDidChange(QVChannelTableView* list) = 0;
};

// The channel list: a translucent rounded panel with 62-point rows separated by white lines and a rounded blue
// selection; no separator touches the selected row. Two columns: the row cell, and a narrow column whose
// selected cell hosts the play and info buttons. It holds no items; its data source fills the cells at draw time.
class QVChannelTableView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kChannelListColumn = QStringLiteral("ChannelList");
    static inline const QString kPlayInfoColumn = QStringLiteral("PlayInfoTableColumn");
    static constexpr int kRowHeight = 62;
    static constexpr int kPlayInfoColumnWidth = 100;
    static constexpr double kCornerRadius = 6.0;
    static QColor backgroundColor() { return QColor::fromRgbF(0.1137f, 0.1176f, 0.098f, 0.8f); }
    static QColor selectionColor() { return QColor::fromRgbF(0.0392f, 0.2745f, 0.4314f, 0.9f); }

    explicit QVChannelTableView(QWidget* parent = nullptr);

    void setDataSource(QVChannelTableDataSource* source) { mDataSource = source; }
    void reloadData();
    int numberOfRows() const { return mRowCount; }
    // -1 when no row is selected.
    int selectedRow() const { return mSelectedRow; }
    // Selects the row (-1: none) and tells the data source when the selection moved.
    void selectRow(int row);
    QRect rectOfRow(int row) const;
    QRect frameOfCell(int column, int row) const;
    // The row under the point; -1 when none is.
    int rowAtPoint(const QPoint& point) const;

    // ---- geometry of the drawing ----
    // A rectangle with rounded corners, built as four arcs joined by straight lines.
    static QPainterPath roundedPath(const QRectF& rect, double radius);
    // The rows after which a separator is drawn in a list of the height: none next to the selected row.
    static QList<int> separatorRows(double frameHeight, int firstRow, int selectedRow);
    // The selection's rectangle for a row's rectangle: 2 points in on the left and right; row 0 sits 2 lower.
    static QRectF selectionRect(const QRectF& rowRect, int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void drawBackground(QPainter& painter);
    void highlightSelection(QPainter& painter);
    void drawSeparators(QPainter& painter);
    void placePlayInfoView();

    QVChannelTableDataSource* mDataSource = nullptr; // not owned
    QVChannelTableCell mCell;
    QVPlayInfoCell mPlayInfoCell;
    int mRowCount = 0;
    int mSelectedRow = -1;
};
