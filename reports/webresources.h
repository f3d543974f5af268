#pragma once

#include <cstddef>

// The files of the web page set, compiled into the program from resources/web/ by the build
// (cmake/EmbedResources.cmake).
struct EmbeddedResource
{
    int id;
    const unsigned char *data;
    std::size_t size;
};

// The resource with the id, or null when the program has none.
const EmbeddedResource *FindWebResource(int id);
