// The movie author's command reference names every command of the dispatcher's tables.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "commands/CommandDispatcher.h"

namespace {

std::string Reference() {
    std::ifstream in(PROJECTOR_COMMAND_REFERENCE, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CommandReference, NamesEveryCommandOfTheTables) {
    const std::string reference = Reference();
    ASSERT_FALSE(reference.empty()) << PROJECTOR_COMMAND_REFERENCE;
    const commands::CommandTableNames& names = commands::CommandNames();
    for (const auto* table : {&names.prefixed, &names.argumentOnly, &names.named}) {
        for (std::string_view name : *table) {
            // Each name is written as code: `name`.
            EXPECT_NE(reference.find("`" + std::string(name) + "`"), std::string::npos) << name;
        }
    }
    EXPECT_GT(names.named.size(), 50u);
}

}  // namespace
