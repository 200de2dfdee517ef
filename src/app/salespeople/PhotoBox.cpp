/*
 * A clickable label that shows one picture. load decodes a file only after checks on path, file
 * kind, readability, byte size and the size the header declares. showFile keeps the decoded image
 * and its path, and render rescales the kept image to the label on each resize. choose asks the
 * replaceable chooser or the open dialog, makes the path absolute, and emits chosen only when the
 * file actually displayed.
 */
#include "PhotoBox.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPixmap>

namespace {

// A function-local static, so there is one chooser for the whole program, shared by every box.
PhotoBox::Chooser &chooser()
{
    static PhotoBox::Chooser c;
    return c;
}

const QString kCaption = QStringLiteral("（照片）");
// A camera picture fits easily; a crafted header claiming a huge canvas does not get decoded.
constexpr int kMaxSide = 8000;

} // namespace

void PhotoBox::setChooser(Chooser c) { chooser() = std::move(c); }

PhotoBox::PhotoBox(QWidget *parent) : QLabel(kCaption, parent)
{
    setObjectName(QStringLiteral("Photo"));
    setToolTip(QStringLiteral("点击选择照片资料"));
    setAccessibleName(kCaption);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(120, 150);
    setCursor(Qt::PointingHandCursor);
}

QImage PhotoBox::load(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    // These checks run before any decoding. For example, a 20 MiB file exceeds kMaxFileBytes and
    // is never handed to the reader.
    if (!info.isFile() || !info.isReadable() || info.size() > kMaxFileBytes)
        return {};
    QImageReader reader(info.absoluteFilePath());
    // The format is decided from the file's bytes, not from its extension.
    reader.setDecideFormatFromContent(true);
    // size() reads only the header. When the header gives no size the side check is skipped and
    // read() decides; a declared 9000×100 picture is refused.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide))
        return {};
    reader.setAutoTransform(true);
    return reader.read();
}

bool PhotoBox::showFile(const QString &path)
{
    // Clearing first means a failed load leaves the caption, not the previous picture.
    clearPicture();
    m_image = load(path);
    if (m_image.isNull())
        return false;
    m_file = path;
    render();
    return true;
}

void PhotoBox::clearPicture()
{
    m_image = QImage();
    m_file.clear();
    setPixmap(QPixmap());
    setText(kCaption);
}

QString PhotoBox::choose()
{
    QString path;
    if (chooser()) {
        path = chooser()(this);
    } else {
        QStringList patterns;
        // The dialog's filter lists every format the image reader supports.
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            patterns << QStringLiteral("*.") + QString::fromLatin1(format);
        path = QFileDialog::getOpenFileName(this, QStringLiteral("选择照片"), QString(),
                                            QStringLiteral("图片文件 (%1)").arg(patterns.join(QLatin1Char(' '))));
    }
    if (path.isEmpty())
        return {};
    // The returned and emitted path is absolute; a relative choice is resolved against the current
    // directory.
    path = QFileInfo(path).absoluteFilePath();
    if (!showFile(path))
        return {};
    emit chosen(path);
    return path;
}

void PhotoBox::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Only a left-button release inside the box counts, so pressing and then dragging out does
    // nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        choose();
}

void PhotoBox::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    render();
}

void PhotoBox::render()
{
    if (m_image.isNull())
        return;
    // Scaling always starts from the kept original, so repeated resizes never compound quality
    // loss.
    setPixmap(QPixmap::fromImage(m_image.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}
