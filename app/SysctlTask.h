#pragma once

#include <QString>

#include <functional>
#include <memory>

// Who may lift the parental lock: an administrator check. The program asks polkit; tests use a fake.
class AdminAuthority {
public:
    enum class Answer { Granted, Refused, Unavailable };
    virtual ~AdminAuthority() = default;
    // interactive: the system may ask for an administrator's password. message: why, when Unavailable.
    virtual Answer checkAdministrator(bool interactive, QString* message) = 0;
};

// polkit's CheckAuthorization on the system bus for our own action (installed with the program). Without a
// system bus, polkit or the action file the answer is Unavailable with a message that says which.
class PolkitAuthority : public AdminAuthority {
public:
    inline static const QString kActionId = QStringLiteral("org.quorvel.Quorvel.parental-lock");
    Answer checkAdministrator(bool interactive, QString* message) override;
};

// The administrator rights behind the parental lock, held between authenticate and deauthenticate. One shared
// instance, used by the preferences window and the item menus. polkit keeps no per-process reference, so the
// rights an interactive check granted are held here until deauthenticate. Main thread only.
class SysctlTask {
public:
    inline static const QString kDeauthenticatedNotification = QStringLiteral("SysctlDeauthenticatedNotification");

    explicit SysctlTask(std::shared_ptr<AdminAuthority> authority, std::function<bool()> isRoot = {});
    ~SysctlTask();

    static SysctlTask& sharedInstance();

    bool isRootUser() const;
    // Who counts as the super-user: the real user id 0 unless replaced (a test that runs as root stands in for a
    // person who is not).
    void setRootCheck(std::function<bool()> isRoot);
    // The rights asked for without a dialog: held since an interactive check granted them, and always for the
    // super-user, whom the system never asks.
    bool isAuthenticated() const { return mAuthorized || isRootUser(); }
    // Asks with the system's password dialog; true when granted.
    bool fetchPassword();
    // Rights held afterwards?
    bool authenticate();
    void deauthenticate();

    // Why the last request could not be asked at all (empty when it was answered).
    const QString& unavailableMessage() const { return mUnavailableMessage; }

private:
    std::shared_ptr<AdminAuthority> mAuthority;
    std::function<bool()> mIsRoot;
    bool mAuthorized = false;
    QString mUnavailableMessage;
};
