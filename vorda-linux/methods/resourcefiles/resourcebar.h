#pragma once

#include "bar.h"
#include "filedescriptor.h"
#include "resourcetable.h"

#include <filesystem>
#include <memory>
#include <string>

// The BAR that an open resourceN file reaches, by the kind its `resource`
// line gives: whether the library opened the file itself or the card broker
// handed it over.
std::unique_ptr<Bar> makeBar(const std::string &device, const std::filesystem::path &path,
    FileDescriptor file, const BarResource &resource);

// Why a card reached through its resource files cannot be waited on for its
// interrupt, and what to do.
std::string noInterruptReason();
