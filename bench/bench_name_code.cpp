// NameCode over 100,000 varied names: Chinese names of 2-12 characters from
// level 1 and level 2, with ASCII letters and digits, full-width signs and
// the odd GBK extension character mixed in, as goods and customer names are.

#include "core/master/name_code.h"

#include <random>
#include <vector>

#include <QString>
#include <benchmark/benchmark.h>

namespace {

std::vector<QString> MakeNames(std::size_t count) {
    const QString chinese = QString::fromUtf8(
        "北京上海广州深圳中国银行有限公司贸易商店五金电器建材超市百货服装鞋帽食品饮料烟酒茶叶"
        "张王李赵刘陈杨黄周吴徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董潘袁蔡蒋余于杜"
        "螺丝钉钢管水泥油漆木板玻璃电线开关插座灯泡胶带纸箱塑料袋毛巾牙刷洗衣粉肥皂酱醋盐糖米面"
        "啻晖齄兀丐嗖喑嗟喽噩孬鬲禺乇夭爻卮氐囟胤馗毓睾鼗亟鼐乜乩亓芈孛啬嘏仄厍厝厣厥厮靥赝");
    const QString mixed = QString::fromUtf8("ABCxyz0123456789-#（）ＡＢ，堃們");
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> lengthOf(2, 12);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<qsizetype> chineseAt(0, chinese.size() - 1);
    std::uniform_int_distribution<qsizetype> mixedAt(0, mixed.size() - 1);

    std::vector<QString> names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        QString name;
        const int length = lengthOf(random);
        for (int k = 0; k < length; ++k) {
            name += percent(random) < 80 ? chinese[chineseAt(random)] : mixed[mixedAt(random)];
        }
        names.push_back(name);
    }
    return names;
}

void BM_NameCode(benchmark::State& state) {
    const std::vector<QString> names = MakeNames(100000);
    benchmark::DoNotOptimize(NameCode(names.front()));  // build the lookup outside the timing
    for (auto _ : state) {
        for (const QString& name : names) {
            QString code = NameCode(name);
            benchmark::DoNotOptimize(code);
        }
    }
    const auto processed = static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(names.size());
    state.SetItemsProcessed(processed);
    state.counters["ns_per_name"] =
        benchmark::Counter(static_cast<double>(processed), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NameCode)->Unit(benchmark::kMillisecond);

}  // namespace
