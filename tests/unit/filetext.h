// What a test wrote through a FILE: a temporary file, read back whole.
#ifndef TABTEST_FILETEXT_H
#define TABTEST_FILETEXT_H

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

inline FILE *NewTextFile()
{
    FILE *file = tmpfile();
    EXPECT_NE(nullptr, file);
    return file;
}

// The file's contents; closes it.
inline std::string TextOf(FILE *file)
{
    std::string text(ftell(file), '\0');
    rewind(file);
    EXPECT_EQ(text.size(), fread(&text[0], 1, text.size(), file));
    fclose(file);
    return text;
}

#endif
