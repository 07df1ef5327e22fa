// The UI overlay: positions in screen pixels, origin bottom-left.
out vec2 v_UV;
out vec4 v_Color;

void main()
{
    v_UV = a_UV;
    v_Color = a_Color;
    gl_Position = vec4(a_Position.xy * u_ScreenParams.zw * 2.0 - 1.0, 0.0, 1.0);
}
