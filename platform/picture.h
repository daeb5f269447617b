#pragma once
// Small pictures for controls: a bitmap (32-bit with alpha, or fewer colours and opaque) turned
// into an icon, which the system draws with its transparency.

#include "platform/unique_handle.h"

#include <windows.h>

#include <string>

namespace plat {

// Raises plat::Exception when the system cannot make the icon. The bitmap stays the caller's.
UniqueIcon IconFromBitmap(HBITMAP bitmap);

// A 32-bit BMP file with alpha (path UTF-8) as an icon.
UniqueIcon LoadPictureFile(const std::string& path);

}  // namespace plat
