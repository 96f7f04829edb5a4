// The library-wide headless flag: while it is set the library captures no window image, skips
// the screen-capture discovery pass and answers "no screen-capture grant". Process-wide, read
// at each use from any thread, written only through the library's facade.
#pragma once

namespace vexilo {

bool isLibraryHeadless();
void setLibraryHeadless(bool headless);

}  // namespace vexilo
