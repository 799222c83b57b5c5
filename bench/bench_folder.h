#pragma once
// The program folder the database benchmarks run on. With VELTRIM_BENCH_DIR set
// it is that folder (databases made by tools/fill_bench_database, for example a
// million receipts); otherwise a small filled database in a temporary folder.

#include <QTemporaryDir>
#include <memory>

class BenchFolder {
public:
    static BenchFolder& get();
    int receipts() const { return receipts_; }

private:
    BenchFolder();
    std::unique_ptr<QTemporaryDir> temp_;
    int receipts_ = 0;
};
