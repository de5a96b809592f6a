/*
 * Loads the file with pugixml and reads the integer text of the root element "life".
 */
#include "lifesetting.h"

#include <pugixml.hpp>

int readLifeSetting(const char* path, int* threshold)
{
    pugi::xml_document document;
    if (!document.load_file(path, pugi::parse_default, pugi::encoding_auto))
        return 1;
    *threshold = document.child("life").text().as_int(0);
    return 0;
}
