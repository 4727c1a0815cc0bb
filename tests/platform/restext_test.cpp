/*
 * Checks a holder that loads one resource by id and then hands out its bytes and size. The first
 * two tests feed it from an in-memory set, and the last compares the resources built into the
 * program with the data files on disk. A failed load must raise errortype and leave the holder as
 * it was before: a null pointer and size 0.
 */
#include <gtest/gtest.h>

#include "errortype.h"
#include "platform/restext.h"
#include "support/fakes.h"

namespace rvk {
namespace {

using test::fakeresources;
TEST(restext, LoadsAndHandsOutBytesAndSize) {
    fakeresources res;
    // The length 6 is given because the literal holds zero bytes: from the pointer alone the
    // string would end after its first 4.
    res.data[resid::english] = std::string("ab\r\n\0\0", 6);
    restext holder(res);
    EXPECT_EQ(holder.data(), nullptr);
    holder.loadres(resid::english);
    ASSERT_EQ(holder.size(), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(holder.data()), holder.size()), res.data[resid::english]);
    EXPECT_EQ(holder.bytes(), res.data[resid::english]);
}

TEST(restext, MissingAndEmptyResourcesFailAlike) {
    fakeresources res;
    res.data[resid::banner] = "";
    // The banner has an empty entry and 999 has none; the fake answers both with an empty view.
    for (std::uint16_t id : {resid::banner, std::uint16_t{999}}) {
        restext holder(res);
        try {
            holder.loadres(id);
            ADD_FAILURE() << "no failure for " << id;
        } catch (const errortype& e) {
            EXPECT_EQ(e.code, 1) << id;
        }
        EXPECT_EQ(holder.data(), nullptr) << id;
        EXPECT_EQ(holder.size(), 0u) << id;
    }
}

// The program's own resources: the data files as built into this program.
TEST(restext, ProgramCarriesTheFourDataFiles) {
    auto files = fakeresources::withprogramdata();
    for (std::uint16_t id : {resid::english, resid::banner, resid::chinese, resid::tune}) {
        restext holder(resources::program());
        holder.loadres(id);
        ASSERT_EQ(holder.size(), files.data[id].size()) << id;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(holder.data()), holder.size()), files.data[id]) << id;
    }
    restext english(resources::program());
    english.loadres(resid::english);
    std::string tail(reinterpret_cast<const char*>(english.data()) + english.size() - 4, 4);
    EXPECT_EQ(tail, std::string("\r\n\0\0", 4));
    restext none(resources::program());
    EXPECT_THROW(none.loadres(107), errortype);
}

}  // namespace
}  // namespace rvk
