#pragma once
#include <QObject>
#include <functional>
#include <optional>

// Keeps the "NUM" status panel current. Qt has no portable query for the Num Lock state, so:
// on X11 the keyboard's indicator is read through libX11 (loaded at run time, no link
// dependency); elsewhere (Wayland, offscreen) the state is tracked from the Num Lock key
// presses themselves, starting from "off". An application-wide filter sees every Num Lock key
// event as soon as it reaches a window, so the panel changes without waiting for the clock.
class NumLockWatcher : public QObject
{
    Q_OBJECT
public:
    using Reader = std::function<std::optional<bool>()>;

    explicit NumLockWatcher(QObject *parent = nullptr);
    ~NumLockWatcher() override;

    bool isOn() const { return m_on; }
    // Re-reads the state where the platform can tell (the clock calls this every second).
    void poll();
    // Tests replace the platform reader; an empty reader means "track the key presses".
    void setReader(Reader reader) { m_reader = std::move(reader); }

    static Reader platformReader();

signals:
    void changed(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void set(bool on);
    Reader m_reader;
    bool m_on = false;
};
