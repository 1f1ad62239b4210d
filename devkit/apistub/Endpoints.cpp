#include "Endpoints.h"

namespace apistub {

void registerAllEndpoints(ApiStub& stub)
{
    registerQuellbreezeEndpoints(stub);
    registerUpdateEndpoints(stub);
    registerDeviceEndpoints(stub);
}

} // namespace apistub
