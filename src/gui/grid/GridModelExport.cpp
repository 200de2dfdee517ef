// Writing a grid's rows to a file. Rows held in memory go in the grid's order through
// GridExport::write; a set held in windows is streamed: its rows come from one statement in the
// engine's order (the order the grid shows them in), each text cell handed from the engine's
// bytes to the file's, every other cell formatted as the grid shows it.
#include "GridModel.h"

#include "db/DbError.h"
#include "db/RecordSet.h"

namespace {

constexpr int ProgressStep = 500;

} // namespace

GridExport::Result GridModel::exportTo(const QString &path, const GridExport::Progress &progress, QString *error) const
{
    QStringList captions;
    for (const GridColumn &c : m_columns)
        captions << c.caption;
    const int columns = int(captions.size());
    const auto report = [&progress](int done) { return !progress || progress(done); };
    if (!m_rs || !m_rs->isWindowed()) {
        auto provider = [this, columns](int r) {
            const int src = sourceRowAt(r);
            QList<GridExport::Cell> cells;
            cells.reserve(columns);
            for (int c = 0; c < columns; ++c)
                cells << GridExport::Cell{typedValue(src, c), displayText(src, c)};
            return cells;
        };
        return GridExport::write(path, captions, dataRowCount(), provider, progress, error);
    }

    QList<int> fields;
    QList<bool> text; // shown as the text it holds
    for (int c = 0; c < columns; ++c) {
        const int f = fieldAt(c);
        fields << f;
        const ColType t = f >= 0 ? m_rs->fieldType(f) : ColType::Integer;
        text << (t == ColType::Text || t == ColType::Memo);
    }
    std::unique_ptr<GridExport::Sink> sink = GridExport::Sink::open(path, captions, dataRowCount(), error);
    if (!sink)
        return GridExport::Result::Failed;
    int done = 0;
    bool cancelled = !report(0);
    try {
        cancelled = cancelled || !m_rs->streamRows(fields, [&](const RecordSet::StreamRow &row) {
            QByteArrayView bytes;
            for (int c = 0; c < columns; ++c) {
                const int f = fields[c];
                if (f < 0) {
                    sink->add({QString(), QString()});
                } else if (text[c] && row.utf8(c, &bytes)) {
                    sink->addText(bytes);
                } else {
                    const QVariant v = row.value(c);
                    sink->add({typedFor(f, v), formatValue(f, v)});
                }
            }
            sink->endRow();
            return ++done % ProgressStep != 0 || report(done);
        });
    } catch (const DbError &e) {
        sink->cancel();
        qWarning("export: %s", qPrintable(e.message()));
        if (error)
            *error = tr("读取列表的数据失败，请稍后再试。");
        return GridExport::Result::Failed;
    }
    if (cancelled) {
        sink->cancel();
        return GridExport::Result::Cancelled;
    }
    report(done);
    return sink->commit(error) ? GridExport::Result::Written : GridExport::Result::Failed;
}
