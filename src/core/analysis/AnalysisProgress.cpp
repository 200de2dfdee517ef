/*
 * Builds the work report first, so the ticks' callback can report elapsed time.
 */
#include "AnalysisProgress.h"

namespace Analysis {

Progress::Progress()
    : m_work(QStringLiteral("正在统计分析数据"), QString(), QuietMs)
    , m_ticks([this] { m_work.elapsed(); })
{
}

} // namespace Analysis
