#include "Endpoints.h"

namespace apistub {

void registerAllEndpoints(ApiStub& stub)
{
    registerQuellbreezeEndpoints(stub);
    registerUpdateEndpoints(stub);
}

} // namespace apistub
