#pragma once

#include "platform/AppPaths.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The program's own folder, the one thing an application update replaces: <prefix>/lib/quorvel, holding bin/,
// lib/, plugins/ and share/, with a marker file inside that says the folder is the program's. A folder without
// the marker (a shared prefix such as ~/.local or /usr/local, or anything else) is never replaced.
namespace QVProgramFolder {

inline const QString kMarkerName = QString::fromLatin1(AppPaths::kProgramFolderMarker);
// The public key the installation's update lists are signed with (base64), in its share/ folder.
inline const QString kSigningKeyPath = QStringLiteral("share/UpdateSigningKey.pub");

// The running program's folder: the folder above the canonical executable's bin/.
QString ofRunningProgram();

// Whether `folder` is a real folder (not a link) holding the marker as a plain file.
bool isMarked(const QString& folder);
// Why an update refuses `folder` when it is not marked, for messages and logs.
QString notMarkedReason(const QString& folder);

// The owner of `folder` itself (not followed when it is a link); -1 when it cannot be read.
qint64 ownerOf(const QString& folder);

// The "UpdatePublicKey" of settings text as QUORVEL_SETTINGS carries it ("Key=Value" a line, or separated by ";").
QByteArray publicKeyOverride(const QString& settingsText);

// The raw public key from base64 text; empty when the text is not a key.
QByteArray decodePublicKey(const QByteArray& text);

// The installation's own key: the base64 file kSigningKeyPath inside `folder`; empty when it has none.
QByteArray installedPublicKey(const QString& folder);

} // namespace QVProgramFolder
