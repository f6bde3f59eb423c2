// Fuzz target: a line of the record of sent orders. Whatever a line holds, it is either
// refused or read into an order that writes back to the same line.
#include "lab/SentOrders.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray line(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto order = TSentOrders::ParseLine(line)) {
        const QByteArray again = TSentOrders::Line(*order);
        const auto back = TSentOrders::ParseLine(again);
        if (!back || TSentOrders::Line(*back) != again)
            std::abort();
    }
    return 0;
}
