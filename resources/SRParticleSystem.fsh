// A particle: a soft round speck in particleColor, blended over what lies behind.
#ifdef GL_ES
precision mediump float;
#endif

uniform vec4 particleColor;

varying vec2 corner;
varying float fade;

void main()
{
    float distance = length(corner);
    if (distance > 1.0)
        discard;
    float edge = 1.0 - smoothstep(0.55, 1.0, distance);
    gl_FragColor = vec4(particleColor.rgb, particleColor.a * edge * fade);
}
