// The particle cloud of the camera dust views. Every particle is a quad of four vertices that
// share one particleID (its index over the particle count); "part" is the vertex's corner, 0..3.
// A particle drifts from near startPos to near endPos over secondsPerCycle seconds, each on its
// own phase and its own offsets, and fades in and out at the ends of its path. The quad is
// offset in clip space, so that it keeps its size in the view however the view turns.
#ifdef GL_ES
precision highp float;
#endif

attribute float part;
attribute float particleID;

uniform mat4 modelViewProjectionMatrix;
uniform float particleRadius;
uniform vec4 startPos;
uniform vec4 endPos;
uniform float startPosVariance;
uniform float endPosVariance;
uniform float secondsPerCycle;
uniform float time;

varying vec2 corner;
varying float fade;

// A number in 0..1 that looks random for each particle and seed.
float noise(float seed)
{
    return fract(sin(particleID * 7919.0 + seed * 104.729) * 43758.5453);
}

vec3 spread(float seed, float variance)
{
    return (vec3(noise(seed), noise(seed + 1.0), noise(seed + 2.0)) * 2.0 - 1.0) * variance;
}

void main()
{
    float cycle = max(secondsPerCycle, 0.001);
    float phase = fract(time / cycle + noise(7.0));

    vec3 from = startPos.xyz + spread(1.0, startPosVariance);
    vec3 to = endPos.xyz + spread(4.0, endPosVariance);
    vec3 position = mix(from, to, phase);

    // A slow sway of its own around the path.
    float sway = time * (0.3 + noise(8.0) * 0.4) + noise(9.0) * 6.2831853;
    position += vec3(sin(sway), cos(sway * 0.7), sin(sway * 1.3)) * 0.01;

    fade = smoothstep(0.0, 0.1, phase) * (1.0 - smoothstep(0.9, 1.0, phase));

    // Corners 0..3: (-1,-1), (1,-1), (-1,1), (1,1); triangles (0,1,2) and (1,3,2) cover the quad.
    corner = vec2(mod(part, 2.0), floor(part / 2.0)) * 2.0 - 1.0;

    vec4 clip = modelViewProjectionMatrix * vec4(position, 1.0);
    clip.xy += corner * particleRadius * 2.0 * (0.6 + noise(10.0) * 0.8);
    gl_Position = clip;
}
