#pragma once
#include <QLabel>
#include <QString>
#include <functional>

// The salesperson's picture box "（照片）": shows the picture file a row names and lets the user
// choose another by clicking it. Files are only ever decoded as pictures (by their content, with
// size limits); nothing is opened with another program, and an unreadable file shows nothing.
class PhotoBox : public QLabel
{
    Q_OBJECT
public:
    explicit PhotoBox(QWidget *parent = nullptr);

    // Asks for a picture file: (parent) -> path; empty = cancelled. Replaceable (tests);
    // empty = the open dialog.
    using Chooser = std::function<QString(QWidget *parent)>;
    static void setChooser(Chooser chooser);

    // The picture of a file, or a null image for a missing, oversized or unreadable one.
    static QImage load(const QString &path);
    // Files larger than this are not read.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // Clears the box, then shows the file when it is a readable picture; true when shown.
    bool showFile(const QString &path);
    void clearPicture();
    bool hasPicture() const { return !m_image.isNull(); }
    QString shownFile() const { return m_file; }

    // What a click does: the dialog, then the chosen file when it is a readable picture.
    // Returns the chosen file's absolute path, or empty when nothing was chosen.
    QString choose();

signals:
    void chosen(const QString &path);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();

    QImage m_image;
    QString m_file;
};
