#pragma once

#include <QDialog>
#include <QString>

// A window of the program's own texts (the agreement, About): a white background, named for tests and styles.
QDialog* makeWhiteDialog(const QString& objectName, const QString& title);
