// The sky behind the world: horizon colour at and below the horizon, blending up to the zenith.
in vec2 v_UV;

void main()
{
    vec4 far = u_InvViewProj * vec4(v_UV * 2.0 - 1.0, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - u_CameraPos);
    float up = sqrt(clamp(dir.y, 0.0, 1.0));
    o_Color = vec4(mix(u_SkyHorizon, u_SkyZenith, up), 1.0);
}
