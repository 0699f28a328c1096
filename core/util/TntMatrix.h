// TNT's dense matrix. GCC cannot follow how the matrix moves its row pointer back before freeing
// it and takes the delete to be off the heap block's start; the warning is about TNT's own code,
// so it is silenced where that code is read in.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
#include <tnt/tnt_cmat.h>
#pragma GCC diagnostic pop
