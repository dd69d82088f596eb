// Appends numbered records to a project file until it is killed: a measurement record for each number,
// and for every fifth number a measuring point whose name grows with it, so records differ in length.
// After each append returns it prints the number, so the parent knows what reached the file.
#include "core/MeasuringPoint.h"
#include "project/AppendFile.h"
#include "project/ProjectFileCodec.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    long long n = std::atoll(argv[2]);
    AppendFile file;
    if (!file.open(path, AppendFile::OpenMode::MustExist))
        return 3;
    std::printf("open %lld\n", static_cast<long long>(file.tailCut()));
    std::fflush(stdout);
    SaveRecord rec;
    for (;; ++n) {
        if (n % 5 == 0) {
            MeasuringPoint p;
            p.Name = QStringLiteral("P%1").arg(n) + QString(static_cast<int>(n % 50), QChar(u'x'));
            p.Time = static_cast<double>(n);
            p.ToSaveRecord(rec);
        } else {
            MeasurementRecord r{};
            r.Time = n;
            r.Latitude = static_cast<double>(n);
            ProjectFileCodec::EncodeMeasurement(r, rec);
        }
        if (!file.append(rec))
            return 4;
        std::printf("%lld\n", n);
        std::fflush(stdout);
    }
}
