#pragma once

#include <QString>

class QWidget;

// How the smart-folder and favourites sheets tell the user why they refused to close: an alert whose title and
// message are the string-table texts of the two keys, with its default button only. The program binds this to
// its one alert presenter; tests record the keys.
class QVEditorAlertPresenter {
public:
    virtual ~QVEditorAlertPresenter() = default;
    virtual void showAlert(QWidget* parent, const QString& titleKey, const QString& messageKey) = 0;
};
