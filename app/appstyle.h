#pragma once

// Applies the theme file gQssFilePath to the application: the palette is
// generated from the colour at characters 20 to 26 of the file and the whole
// file becomes the application style sheet. Nothing happens when the file
// cannot be opened.
void SetAppStyle();
