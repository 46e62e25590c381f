// A page draws its symbols on every repaint: 50 tinted symbols at pixel ratio 2 with a warm cache
// must take at most 1 ms.

#include "MacHost/Shell/Symbol.hpp"
#include "OffscreenApplication.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// 50 symbols: every bundled name in two tints, cut to 50, into a 2× image as a page repaint would.
void draw50(QPainter& painter, const QColor& first, const QColor& second) {
    int index = 0;
    for (const QColor& color : {first, second})
        for (std::string_view name : MacHost::Symbol::names()) {
            if (index == 50) return;
            MacHost::Symbol::draw(painter, name, QRectF((index % 10) * 20, (index / 10) * 20, 16, 16), color);
            ++index;
        }
}

void BM_FiftyTintedSymbolsWarm(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QGuiApplication>("Symbols");
    QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    const QColor first(0x8A, 0x8B, 0x62);
    const QColor second(0x7A, 0x70, 0x66);
    {
        QPainter warm(&image);
        draw50(warm, first, second);
    }
    for (auto _ : state) {
        QPainter painter(&image);
        draw50(painter, first, second);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FiftyTintedSymbolsWarm)->Unit(benchmark::kMicrosecond);

void BM_FiftyTintedSymbolsCold(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QGuiApplication>("Symbols");
    QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    int round = 0;
    for (auto _ : state) {
        // A colour not drawn before: every pixmap is made anew.
        const QColor first = QColor::fromRgb(static_cast<QRgb>(0xFF000000u | static_cast<unsigned>(round * 2)));
        const QColor second = QColor::fromRgb(static_cast<QRgb>(0xFF000000u | static_cast<unsigned>(round * 2 + 1)));
        ++round;
        QPainter painter(&image);
        draw50(painter, first, second);
    }
}
BENCHMARK(BM_FiftyTintedSymbolsCold)->Unit(benchmark::kMicrosecond);

}  // namespace
