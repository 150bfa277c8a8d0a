#include "Pages/Catalog/AppItemView.h"

#include <QFontMetrics>
#include <QLabel>

#include <benchmark/benchmark.h>

namespace skyloom::bench {
namespace {

QString longName(int length) {
    QString name;
    while (name.size() < length) {
        name += QStringLiteral("Quarterly planning workbook ");
    }
    return name.left(length);
}

// An application name of 32,000 characters given to a tile: the main thread's time.
void longNameProject(benchmark::State& state) {
    const auto name = longName(32'000);
    AppItemView tile;
    for (auto _ : state) {
        tile.setName(name);
        benchmark::DoNotOptimize(tile.lblAppDisplayName()->text());
    }
}

// The floor: the same name cut short to the tile's width once, as the toolkit's elision does.
void longNameFloor(benchmark::State& state) {
    const auto name = longName(32'000);
    AppItemView tile;
    const QFontMetrics metrics = tile.lblAppDisplayName()->fontMetrics();
    const int width = tile.lblAppDisplayName()->width();
    for (auto _ : state) {
        benchmark::DoNotOptimize(metrics.elidedText(name, Qt::ElideRight, width));
    }
}

BENCHMARK(longNameProject)->Name("tile name of 32,000 characters/project")->Unit(benchmark::kMicrosecond);
BENCHMARK(longNameFloor)->Name("tile name of 32,000 characters/floor")->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace skyloom::bench
