#include "core/QNListener.h"

// Anchors the type information in one place, which dynamic_cast across the libraries relies on.
QNListener::~QNListener() = default;
