// A stand-in driver for the pure code: it answers what a test put in
// `answers`, by category and index, as a driver's WTInfoA does.
#ifndef TABTEST_STANDIN_H
#define TABTEST_STANDIN_H

#include <stdint.h>
#include <string.h>

#include <map>
#include <utility>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

std::map<std::pair<uint32_t, uint32_t>, Bytes> answers;

uint32_t Ask(uint32_t category, uint32_t index, void *output)
{
    auto found = answers.find({ category, index });
    if (found == answers.end())
        return 0;
    if (output != NULL)
        memcpy(output, found->second.data(), found->second.size());
    return (uint32_t)found->second.size();
}

}  // namespace

#endif
