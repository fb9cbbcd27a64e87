#pragma once

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QStringList>

#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QToolButton;
class QVAggregate;
class QVCustomTextView;
class QVDescriptionBox;
class QVMediaItem;
class QWidget;

// Posted (object: the panel's controller) whenever the panel changed the item or any window closed, so the
// player's header shows the item's title and rating again.
inline const QString kInfoChangedNotification = QStringLiteral("QVInfoChangedWhileInFullSCreen");

// The small floating panel that full-screen playback opens on the playing item: its name, kind, size,
// dimensions, rating and description. Name, rating and description can be edited unless the item comes from a
// site listing or search; every edit goes straight into the item. Main thread only.
class QVFullScreenInfoController : public QObject {
    Q_OBJECT
public:
    static inline const QString kRatingStarImage = QStringLiteral("ratingstar.tif");
    static inline const QString kRatingDotImage = QStringLiteral("dot.tif");
    static constexpr int kStarCount = 5;

    explicit QVFullScreenInfoController(QObject* parent = nullptr);
    ~QVFullScreenInfoController() override;

    void setPlayItemWithAggregate(
        const std::shared_ptr<QVMediaItem>& item, const std::shared_ptr<QVAggregate>& aggregate);
    std::shared_ptr<QVMediaItem> playItem() const { return mItem; }

    // host: the window the item plays in, which the panel stays above.
    void showItemInfo(const QWidget* host = nullptr);
    bool isInfoPanelVisible() const;
    void removeInfoPanel();
    // Writes the description and the name shown into the item.
    void saveItemData();
    void updateItemInfo();
    void validateFields();
    void enableFields(bool enable);

    void setItemName();
    void setItemFormat();
    void setItemDescrition();
    void setItemSizeAndDimension();
    void setItemRating(int rating);
    // The star in this column (0 to 4) was clicked.
    void changeItemRating(int column);
    void changeItemDescription();
    // The name field finished editing (Return or the focus left it).
    void controlTextDidEndEditing();
    void shouldSetFocusRingWhite(bool white);
    void changeResponder();
    bool isTextBeingChanged() const;
    void redrawPlayControlBar();

    // A file's size as the panel shows it: nothing below 1 KB, then whole KB, MB or GB.
    static QString sizeText(qint64 bytes);
    // A pixel size as items keep it: "1600x1200".
    static QString dimensionText(const QSizeF& size);

    // ---- the panel's parts, for the players and tests ----
    QWidget* panel() const { return mShowInfoPanel; }
    QLineEdit* nameField() const { return mNameField; }
    QLabel* kindField() const { return mKindField; }
    QLabel* sizeField() const { return mSizeField; }
    QLabel* dimensionField() const { return mDimensionField; }
    QVCustomTextView* descriptionField() const { return mDescriptionField; }
    QVDescriptionBox* descriptionBox() const { return mDescriptionBox; }
    QToolButton* ratingCell(int column) const { return mRatingField.at(column); }
    // The picture each star cell shows now.
    QStringList ratingImageNames() const { return mRatingImages; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanel();
    void windowWillClose(QWidget* window);
    void windowDidResignKey();
    void windowDidBecomeKey();
    void noteItemEdited();

    QVCustomTextView* mDescriptionField = nullptr; // child of the panel
    QLabel* mKindField = nullptr;
    QLineEdit* mNameField = nullptr;
    QLabel* mSizeField = nullptr;
    QLabel* mDimensionField = nullptr;
    QPointer<QWidget> mShowInfoPanel; // owned
    std::array<QToolButton*, kStarCount> mRatingField {};
    std::shared_ptr<QVMediaItem> mItem;
    std::shared_ptr<QVAggregate> mAggregate;
    QVDescriptionBox* mDescriptionBox = nullptr;
    QLineEdit* mResponderAdjustingField = nullptr; // takes the focus when nothing is being edited
    QStringList mRatingImages;
};
