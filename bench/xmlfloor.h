#ifndef XMLFLOOR_H
#define XMLFLOOR_H

#include <QFile>
#include <QString>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

// The floor of every read of a launch file: Qt's parser over every token of the same file,
// keeping nothing.
inline void parseEveryToken(benchmark::State &state, const QString &path)
{
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open the file");
        QXmlStreamReader xml(&file);
        qint64 tokens = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            ++tokens;
        }
        if (xml.hasError())
            state.SkipWithError("the generated file is not well-formed");
        benchmark::DoNotOptimize(tokens);
    }
}

#endif // XMLFLOOR_H
