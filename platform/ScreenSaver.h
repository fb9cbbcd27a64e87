#pragma once

#include <QDBusConnection>
#include <QString>

#include <memory>

// Keeps the screen on while something plays full screen: the desktop's screen saver ("org.freedesktop.ScreenSaver"
// on the session bus, which GNOME and KDE serve) is asked not to start, and told when nothing needs that any more.
// Holds nest: the screen saver is held off from the first hold to the end of the last. Without the service nothing
// happens. Main thread.
class ScreenSaver {
public:
    inline static const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
    inline static const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
    inline static const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

    // While it lives the screen stays on. Moved, not copied.
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold();
        bool isHeld() const { return mHeld; }

    private:
        friend class ScreenSaver;
        explicit Hold(bool held)
            : mHeld(held)
        {
        }
        bool mHeld = false;
    };

    static ScreenSaver& shared();

    // reason: what the desktop may show as the reason the screen stays on.
    [[nodiscard]] Hold hold(const QString& reason);
    // Whether the screen saver is held off now (asked, and not yet told it may start again).
    bool isInhibited() const;

private:
    ScreenSaver();
    void release();
    void inhibit(const QString& reason);
    void uninhibit();

    struct State;
    std::shared_ptr<State> mState;
};
