#pragma once
// One registration function per area of the API. To add an area: write
// <Area>Endpoints.cpp with a register<Area>Endpoints(ApiStub&) function, declare it here and
// call it from registerAllEndpoints (Endpoints.cpp).

namespace apistub {

class ApiStub;

// The application's own service: server time, online parameters.
void registerQuellbreezeEndpoints(ApiStub& stub);
// The application-update check.
void registerUpdateEndpoints(ApiStub& stub);
// The product model lookup.
void registerProductEndpoints(ApiStub& stub);
// Weather, city AQI and monitoring stations for every city of the bundle.
void registerWeatherEndpoints(ApiStub& stub);
// Device location, chart history, filter display and firmware states.
void registerDeviceEndpoints(ApiStub& stub);
// The user and notice service ("user/*"), with per-account state kept while the stand-in runs.
void registerUserEndpoints(ApiStub& stub);
// The user-feedback service ("feedback/*"), one conversation per client while the stand-in runs.
void registerFeedbackEndpoints(ApiStub& stub);
// The store's web pages ("store/*").
void registerStoreEndpoints(ApiStub& stub);

void registerAllEndpoints(ApiStub& stub);

} // namespace apistub
