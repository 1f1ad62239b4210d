#include "devkit/apistub/Endpoints.h"

namespace apistub {

void registerAllEndpoints(ApiStub& stub)
{
    registerQuellbreezeEndpoints(stub);
    registerUpdateEndpoints(stub);
    registerProductEndpoints(stub);
    registerWeatherEndpoints(stub);
    registerDeviceEndpoints(stub);
    registerUserEndpoints(stub);
    registerFeedbackEndpoints(stub);
    registerStoreEndpoints(stub);
}

} // namespace apistub
