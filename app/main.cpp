// The phone application: the application object with QuellbreezeAppDelegate as its delegate.
#include "app/QuellbreezeAppDelegate.h"

#include "platform/ui/UIApplication.h"

int main(int argc, char** argv)
{
    return platform::UIApplicationMain(argc, argv, [] { return std::make_shared<QuellbreezeAppDelegate>(); });
}
